// The site context's requests: national generation through the back end (or, outside the desktop
// program, from the service itself) and the operators' projections through the back end.
import { desktopMode, invoke } from '../../bridge/bridge';
import { utcToday } from '../../energy/reporting-day';
import { inventorySettings } from '../inventory-settings';
import { checkNetzProjection, type NetzProjection } from '../schema';
import { generationCache, projectionCache } from './caches';
import { checkGeneration, checkGenerationRequest, type GenerationContext } from './generation';

export function generationUrl(country: string, day: string): string {
  return `${inventorySettings.generationUrl}/v2/public_power?country=${country}&start=${day}T00%3A00%3A00Z&end=${day}T23%3A59%3A59Z`;
}

async function fetchDirect(url: string): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch(url, { credentials: 'omit', signal: AbortSignal.timeout(18_000) });
  } catch {
    throw new Error('Cannot reach Energy-Charts from this browser. Try the desktop app.');
  }
  if (response.status === 429) throw new Error('Energy-Charts reached its request limit. Try again later.');
  if (!response.ok) throw new Error(`Energy-Charts request failed (HTTP ${response.status}).`);
  return response.json();
}

export function requestGeneration(country: string, day: string, force: boolean): Promise<GenerationContext> {
  checkGenerationRequest(country, day, utcToday());
  const url = generationUrl(country, day);
  return generationCache.get(
    `${country}|${day}`,
    async () => {
      const reply = desktopMode ? await invoke('request_generation_context', { country, day }) : await fetchDirect(url);
      return checkGeneration(country, day, reply, url, new Date().toISOString());
    },
    force,
  );
}

export type Fuel = 'solar' | 'wind_onshore' | 'wind_offshore';
export type Product = 'betrieblich' | 'qualitaetsgesichert';

export const productNames: Record<Product, string> = {
  betrieblich: 'Operational (provisional)',
  qualitaetsgesichert: 'Quality-assured',
};

export function projectionKey(day: string, fuel: Fuel, product: Product): string {
  return `${day}|${fuel}|${product}`;
}

export function requestProjection(day: string, fuel: Fuel, product: Product, force: boolean): Promise<NetzProjection> {
  if (!desktopMode)
    return Promise.reject(new Error('Open Ampora on your desktop to request Netztransparenz projections.'));
  return projectionCache.get(
    projectionKey(day, fuel, product),
    async () => {
      const projection = checkNetzProjection(await invoke('request_netz_projection', { day, fuel, product }));
      if (projection.day !== day) throw new Error('Netztransparenz returned a different UTC day.');
      return projection;
    },
    force,
  );
}
