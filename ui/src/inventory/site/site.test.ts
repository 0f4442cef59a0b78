import { afterEach, describe, expect, it, vi } from 'vitest';
import { checkGeneration, checkGenerationRequest, seriesOfTechnology, serviceCountry } from './generation';
import { profileGeometry } from './profile';
import { checkWeather, fetchWeather, weatherRequest } from './weather';

const today = '2026-12-17';

function weatherReply(extra: Record<string, unknown> = {}, hourly: Record<string, unknown> = {}) {
  const time = Array.from({ length: 24 }, (_, hour) => `2026-12-01T${String(hour).padStart(2, '0')}:00`);
  return {
    latitude: 52.0,
    longitude: 10.0,
    utc_offset_seconds: 0,
    hourly_units: { time: 'iso8601', cloud_cover: '%', shortwave_radiation: 'W/m²', wind_speed_10m: 'm/s' },
    hourly: {
      time,
      cloud_cover: time.map(() => 50),
      shortwave_radiation: time.map(() => 0),
      wind_speed_10m: time.map(() => 4.5),
      ...hourly,
    },
    ...extra,
  };
}

describe('site weather', () => {
  it.each([
    ['2026-12-11', 'era5', '/v1/archive'],
    ['2026-12-12', 'dwd_icon_global', '/v1/forecast'],
  ])('asks for %s from %s', (day, model, path) => {
    const request = weatherRequest([10, 52], day, today);
    expect(request.model).toBe(model);
    const url = new URL(request.url);
    expect(url.pathname).toBe(path);
    expect(url.searchParams.get('hourly')).toBe('cloud_cover,shortwave_radiation,wind_speed_10m');
    expect(url.searchParams.get('models')).toBe(model);
  });

  it.each([
    [[200, 52], '2026-12-01', 'This site needs valid longitude and latitude.'],
    [[10, Number.NaN], '2026-12-01', 'This site needs valid longitude and latitude.'],
    [[10, 52], '1939-12-31', 'Choose a context day from 1 Jan 1940 through today.'],
    [[10, 52], '2026-12-18', 'Choose a context day from 1 Jan 1940 through today.'],
  ])('refuses %j on %s', (coordinates, day, message) => {
    expect(() => weatherRequest(coordinates, day, today)).toThrow(message);
  });

  const request = weatherRequest([10, 52], '2026-12-01', today);
  it.each([
    [
      'a grid cell 0.6° north',
      weatherReply({ latitude: 52.6 }),
      'Open-Meteo returned a grid cell outside the site area.',
    ],
    [
      'a repeated hour',
      weatherReply({}, { time: [...weatherReply().hourly.time.slice(0, 23), '2026-12-01T22:00'] }),
      'Open-Meteo returned an unexpected or repeated UTC hour.',
    ],
    [
      'wrong units',
      weatherReply({
        hourly_units: { time: 'iso8601', cloud_cover: '%', shortwave_radiation: 'W/m²', wind_speed_10m: 'km/h' },
      }),
      'Open-Meteo returned inconsistent hourly units or column lengths.',
    ],
    [
      'a local offset',
      weatherReply({ utc_offset_seconds: 3600 }),
      'Open-Meteo returned invalid hourly data, coordinates or UTC time.',
    ],
    [
      'cloud above 100',
      weatherReply({}, { cloud_cover: Array(24).fill(101) }),
      'Open-Meteo returned invalid hourly data, coordinates or UTC time.',
    ],
  ])('refuses a reply with %s', (_, reply, message) => {
    expect(() => checkWeather(request, reply, 'now')).toThrow(message);
  });

  it('reads 24 hours with all three readings', () => {
    const result = checkWeather(request, weatherReply({}, { wind_speed_10m: [null, ...Array(23).fill(3)] }), 'now');
    expect(result.complete).toBe(23);
    expect(result.hours[0]).toEqual({ hour: '00:00', cloud_cover: 50, shortwave_radiation: 0, wind_speed_10m: null });
  });
});

function generationReply(
  country: string,
  interval: number,
  stamps: string[],
  series = ['wind_onshore', 'wind_offshore'],
) {
  return {
    schema_version: '2.0',
    endpoint: 'public_power',
    country,
    bidding_zone: null,
    unit: 'MW',
    interval_minutes: interval,
    generated_at: '2026-12-02T06:00:00+00:00',
    license: 'CC BY 4.0',
    series: series.map((id) => ({ id, unit: 'MW' })),
    data: stamps.map((timestamp, index) => ({
      timestamp,
      values: Object.fromEntries(series.map((id) => [id, index + 1])),
    })),
  };
}

describe('national generation', () => {
  it.each([
    ['Wind onshore', ['wind_onshore']],
    ['Offshore wind turbines', ['wind_offshore']],
    ['Wind', ['wind', 'wind_onshore', 'wind_offshore']],
    ['Solar photovoltaic', ['solar']],
    ['Reservoir hydro', []],
  ])('gives %s the series %j', (technology, series) => {
    expect(seriesOfTechnology('generation', technology)).toEqual(series);
  });

  it('asks for Great Britain as "uk" and refuses unserved countries and future days', () => {
    expect(serviceCountry('GB')).toBe('uk');
    expect(serviceCountry('IS')).toBeNull();
    expect(() => checkGenerationRequest('de', '2026-12-18', today)).toThrow(
      'Choose a supported country and a UTC day through today.',
    );
  });

  it('sums onshore and offshore into wind per slot', () => {
    const context = checkGeneration(
      'de',
      '2026-12-01',
      generationReply('de', 15, ['2026-12-01T00:00:00Z', '2026-12-01T00:15:00Z']),
      'u',
      'now',
    );
    expect(context.readings.wind?.slice(0, 3)).toEqual([2, 4, null]);
    expect(context.readings.wind).toHaveLength(96);
    expect(context.combinedWind).toBe(true);
  });

  it.each([
    [
      'another country',
      generationReply('fr', 15, []),
      'Energy-Charts returned an unexpected country, unit or report format.',
    ],
    [
      'a reading at 00:07',
      generationReply('de', 15, ['2026-12-01T00:07:00Z']),
      'Energy-Charts returned overlapping or unaligned intervals.',
    ],
    [
      'a repeated slot',
      generationReply('de', 15, ['2026-12-01T00:15:00Z', '2026-12-01T00:15:00Z']),
      'Energy-Charts returned overlapping or unaligned intervals.',
    ],
    [
      'a 7-minute interval',
      generationReply('de', 7, ['2026-12-01T00:00:00Z']),
      'Energy-Charts returned an unknown reporting interval.',
    ],
  ])('refuses %s', (_, reply, message) => {
    expect(() => checkGeneration('de', '2026-12-01', reply, 'u', 'now')).toThrow(message);
  });
});

describe('interval profile', () => {
  it('places values on the 273 × 100 box with gaps breaking the line', () => {
    const profile = profileGeometry([10, null, -10, 0]);
    expect(profile.y(10)).toBe(10);
    expect(profile.y(-10)).toBe(80);
    expect(profile.x(4)).toBe(266);
    expect(profile.path.match(/M/g)).toHaveLength(2);
  });
});

describe('weather fetch', () => {
  afterEach(() => vi.unstubAllGlobals());
  const request = weatherRequest([10, 52], '2026-12-01', today);

  it.each([
    [
      () => Promise.resolve(new Response('', { status: 429 })),
      'Open-Meteo reached its request limit. Try again later.',
    ],
    [() => Promise.resolve(new Response('', { status: 502 })), 'Open-Meteo returned HTTP 502.'],
    [
      () => Promise.reject(new TypeError('Failed to fetch')),
      'Could not reach Open-Meteo. Check the connection and try again.',
    ],
  ])('turns a failure into its sentence (%#)', async (answer, message) => {
    const fetch = vi.fn((_url: string, _init?: RequestInit) => answer());
    vi.stubGlobal('fetch', fetch);
    await expect(fetchWeather(request)).rejects.toThrow(message);
    expect(fetch.mock.calls[0][1]).toMatchObject({ credentials: 'omit', cache: 'no-store' });
  });
});
