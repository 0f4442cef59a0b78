// Tests that the page's reading of the source table is whole: every text fills, every switch is shown once and
// every supplemental feed has a worker and places.
import { describe, expect, it } from 'vitest';
import {
  feedFacts,
  feedSwitches,
  settingsSections,
  switchDifference,
  switchFacts,
  switchNames,
  tableText,
} from './source-facts';
import { buildSettings } from './settings';

describe('the source table on the page', () => {
  it('fills every text it shows and refuses a placeholder the page has no value for', () => {
    for (const facts of switchFacts) {
      expect(tableText(facts.label)).not.toMatch(/[{}]/);
      expect(tableText(facts.description)).not.toMatch(/[{}]/);
    }
    for (const facts of feedFacts) expect(tableText(facts.label)).not.toMatch(/[{}]/);
    expect(tableText('Add a {zenthalName} key.')).toBe(`Add a ${buildSettings.zenthalName} key.`);
    expect(() => tableText('Add a {zenthalname} key.')).toThrow(
      'The source table names the unknown placeholder {zenthalname}.',
    );
  });

  it('shows every switch in exactly one settings section', () => {
    const shown = Object.values(settingsSections).flat();
    expect([...shown].sort()).toEqual(switchFacts.map((facts) => facts.key).sort());
  });

  it('gives every supplemental feed a worker, places and a unit, and every worker feed a reading', () => {
    const readingFeeds = feedFacts.filter((facts) => facts.reading !== undefined);
    expect(readingFeeds.map((facts) => facts.key).sort()).toEqual([...feedSwitches.keys()].sort());
    for (const { key, reading } of readingFeeds) {
      expect(reading?.places.length, key).toBeGreaterThan(0);
      expect(reading?.unit !== undefined || reading?.units !== undefined, key).toBe(true);
      const switchName = feedSwitches.get(key);
      if (switchName !== null) expect(switchFacts.map((facts) => facts.key)).toContain(switchName);
    }
  });

  it('names the switches as the table lists them, and says where a table would differ', () => {
    expect(switchFacts.map((facts) => facts.key)).toEqual([...switchNames]);
    expect(switchDifference([...switchNames])).toBeNull();
    const swapped = [...switchNames];
    [swapped[1], swapped[2]] = [swapped[2], swapped[1]];
    expect(switchDifference(swapped)).toBe("The source table's switch 2 is elexon; the page expects energinet.");
    expect(switchDifference([...switchNames, 'ceps'])).toBe(
      "The source table's switch 13 is ceps; the page expects none.",
    );
    expect(switchDifference(switchNames.slice(0, -1))).toBe(
      "The source table's switch 12 is missing; the page expects netzProjections.",
    );
  });
});
