import { describe, expect, it } from 'vitest';
import { legacyText } from './credentials';
import { keyringFailure } from './KeyringAccess';
import { priceCheckFailure, reportingLine } from './LivePriceCheck';

describe('keyring block texts', () => {
  it.each([
    [1, 'One saved credential uses a separate keyring item.'],
    [3, '3 saved credentials use separate keyring items.'],
  ])('%i older items', (count, text) => {
    expect(legacyText(count)).toBe(text);
  });

  it.each([
    [
      'group',
      'Cannot inspect the grouped provider keys. Unlock the default keyring in GNOME Keyring and try again.',
      'Could not group the saved keys. Cannot inspect the grouped provider keys. Unlock the default keyring in GNOME Keyring and try again.',
    ],
    ['unlock', 'No grouped provider keys.', 'Could not unlock the saved keys. No grouped provider keys.'],
    ['clear', undefined, 'Could not clear the saved keys. Check keyring access and try again.'],
  ])('a failure to %s', (verb, failure, text) => {
    expect(keyringFailure(verb, failure)).toBe(text);
  });
});

describe('live price check', () => {
  it('counts the zones that report an average', () => {
    expect(
      reportingLine({
        day: '2026-12-16',
        retrievedAt: '2026-12-17T08:00:00Z',
        zones: { AT: 88.75, DK1: null, NO5: 41.2 },
      }),
    ).toBe('Source day 2026-12-16 · 2 of 3 zones report a daily average.');
  });

  it('shows a rejection as it came, anything else as the general sentence', () => {
    expect(priceCheckFailure('zenthal denied access. Check the key in Settings → API keys.')).toBe(
      'zenthal denied access. Check the key in Settings → API keys.',
    );
    expect(
      priceCheckFailure(new Error('The reply of zenthal_latest_prices is not valid (day: expected string).')),
    ).toBe('Could not check the latest prices.');
  });
});
