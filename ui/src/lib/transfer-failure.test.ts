import { describe, expect, it } from 'vitest';
import { transferFailure } from './transfer-failure';

describe('a failed download as a sentence', () => {
  it.each([
    [
      'Source request failed. curl: (6) Could not resolve host: api.energy-charts.info',
      'The data service could not be found. Check the internet connection.',
    ],
    [
      'Source request failed. curl: (28) Operation timed out after 18001 milliseconds',
      'The data service did not answer in time. Try again later.',
    ],
    ['Source request failed. curl: (99) Something new', 'The data service could not be reached. Try again later.'],
    [
      'Energy-Charts reached its request limit. Try again later.',
      'Energy-Charts reached its request limit. Try again later.',
    ],
  ])('%s', (text, sentence) => {
    expect(transferFailure(text)).toBe(sentence);
  });
});
