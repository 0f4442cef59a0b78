// The site's hourly weather: the request the page sends the weather service itself, and every check
// its reply passes before a row is shown.
import { addDays, utcToday } from '../../energy/reporting-day';
import { inventorySettings } from '../inventory-settings';

export type WeatherModel = 'era5' | 'dwd_icon_global';

export const modelLabels: Record<WeatherModel, string> = {
  era5: 'ECMWF ERA5 reanalysis',
  dwd_icon_global: 'DWD ICON Global forecast',
};

export type WeatherRequest = {
  longitude: number;
  latitude: number;
  day: string;
  model: WeatherModel;
  label: string;
  docs: string;
  url: string;
};

export type WeatherHour = {
  hour: string;
  cloud_cover: number | null;
  shortwave_radiation: number | null;
  wind_speed_10m: number | null;
};
export type WeatherResult = {
  hours: WeatherHour[];
  complete: number;
  reported: boolean;
  latitude: number;
  longitude: number;
  retrievedAt: string;
};

export const variables = ['cloud_cover', 'shortwave_radiation', 'wind_speed_10m'] as const;
const units: Record<(typeof variables)[number], string> = {
  cloud_cover: '%',
  shortwave_radiation: 'W/m²',
  wind_speed_10m: 'm/s',
};

export const firstContextDay = '1940-01-01';

export function validDay(day: string, today: string): boolean {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(day)) return false;
  const date = new Date(`${day}T00:00:00Z`);
  return (
    !Number.isNaN(date.getTime()) && date.toISOString().slice(0, 10) === day && day >= firstContextDay && day <= today
  );
}

export function weatherRequest(coordinates: readonly number[], day: string, today = utcToday()): WeatherRequest {
  const [longitude, latitude] = coordinates;
  if (!Number.isFinite(longitude) || !Number.isFinite(latitude) || Math.abs(longitude) > 180 || Math.abs(latitude) > 90)
    throw new Error('This site needs valid longitude and latitude.');
  if (!validDay(day, today)) throw new Error('Choose a context day from 1 Jan 1940 through today.');
  // The reanalysis lags a few days behind; later days come from the forecast model's recent runs.
  const model: WeatherModel = day <= addDays(today, -6) ? 'era5' : 'dwd_icon_global';
  const base = model === 'era5' ? inventorySettings.weatherArchiveUrl : inventorySettings.weatherForecastUrl;
  const query = new URLSearchParams({
    longitude: String(longitude),
    latitude: String(latitude),
    start_date: day,
    end_date: day,
    hourly: variables.join(','),
    wind_speed_unit: 'ms',
    timezone: 'GMT',
    models: model,
    cell_selection: 'nearest',
    elevation: 'nan',
  });
  return {
    longitude,
    latitude,
    day,
    model,
    label: modelLabels[model],
    docs: inventorySettings.weatherDocsUrl,
    url: `${base}?${query}`,
  };
}

const invalid = 'Open-Meteo returned invalid hourly data, coordinates or UTC time.';

type Reply = {
  latitude?: unknown;
  longitude?: unknown;
  utc_offset_seconds?: unknown;
  hourly_units?: Record<string, unknown>;
  hourly?: Record<string, unknown>;
};

function inRange(value: unknown, low: number, high: number): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= low && value <= high;
}

export function checkWeather(request: WeatherRequest, body: unknown, retrievedAt: string): WeatherResult {
  const reply = (body && typeof body === 'object' ? body : {}) as Reply;
  const times = reply.hourly?.time;
  if (
    !inRange(reply.latitude, -90, 90) ||
    !inRange(reply.longitude, -180, 180) ||
    reply.utc_offset_seconds !== 0 ||
    reply.hourly_units?.time !== 'iso8601' ||
    !Array.isArray(times) ||
    times.length > 24
  )
    throw new Error(invalid);
  for (const name of variables) {
    const column = reply.hourly?.[name];
    if (column === undefined) continue;
    if (!Array.isArray(column)) throw new Error(invalid);
    for (const value of column) {
      if (value === null) continue;
      if (typeof value !== 'number' || !Number.isFinite(value) || value < 0 || (name === 'cloud_cover' && value > 100))
        throw new Error(invalid);
    }
  }
  const gridLat = reply.latitude;
  const gridLon = reply.longitude;
  const dLat = gridLat - request.latitude;
  const rawLon = Math.abs(gridLon - request.longitude) % 360;
  const dLon = Math.min(rawLon, 360 - rawLon) * Math.cos((((gridLat + request.latitude) / 2) * Math.PI) / 180);
  if (Math.hypot(dLat, dLon) > 0.5) throw new Error('Open-Meteo returned a grid cell outside the site area.');
  for (const name of variables) {
    const column = reply.hourly?.[name];
    if (column === undefined) continue;
    if (reply.hourly_units?.[name] !== units[name] || (column as unknown[]).length !== times.length)
      throw new Error('Open-Meteo returned inconsistent hourly units or column lengths.');
  }
  const byHour = new Map<number, number>();
  times.forEach((time, index) => {
    const match = typeof time === 'string' ? /^(\d{4}-\d{2}-\d{2})T(\d{2}):00$/.exec(time) : null;
    const hour = match && match[1] === request.day ? Number(match[2]) : NaN;
    if (!(hour >= 0 && hour <= 23) || byHour.has(hour))
      throw new Error('Open-Meteo returned an unexpected or repeated UTC hour.');
    byHour.set(hour, index);
  });
  const value = (name: (typeof variables)[number], index: number | undefined) => {
    const column = reply.hourly?.[name] as (number | null)[] | undefined;
    return index === undefined || !column ? null : (column[index] ?? null);
  };
  const hours = Array.from({ length: 24 }, (_, hour) => {
    const index = byHour.get(hour);
    return {
      hour: `${String(hour).padStart(2, '0')}:00`,
      cloud_cover: value('cloud_cover', index),
      shortwave_radiation: value('shortwave_radiation', index),
      wind_speed_10m: value('wind_speed_10m', index),
    };
  });
  const present = (row: WeatherHour) => variables.filter((name) => row[name] !== null).length;
  return {
    hours,
    complete: hours.filter((row) => present(row) === 3).length,
    reported: hours.some((row) => present(row) > 0),
    latitude: gridLat,
    longitude: gridLon,
    retrievedAt,
  };
}

// Fetches without credentials or cache, with a 20 s limit, and turns every failure into its sentence.
export async function fetchWeather(request: WeatherRequest, signal?: AbortSignal): Promise<WeatherResult> {
  const timeout = AbortSignal.timeout(20_000);
  let response: Response;
  try {
    response = await fetch(request.url, {
      credentials: 'omit',
      cache: 'no-store',
      signal: signal ? AbortSignal.any([signal, timeout]) : timeout,
    });
  } catch (error) {
    if (timeout.aborted) throw new Error('The weather request timed out. Try again.', { cause: error });
    if (signal?.aborted) throw error;
    throw new Error('Could not reach Open-Meteo. Check the connection and try again.', { cause: error });
  }
  if (response.status === 429) throw new Error('Open-Meteo reached its request limit. Try again later.');
  if (!response.ok) throw new Error(`Open-Meteo returned HTTP ${response.status}.`);
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    throw new Error(invalid);
  }
  return checkWeather(request, body, new Date().toISOString());
}
