// The canvas region filter: which regions the capture offers, which stored choice still applies, and what
// it lets through.
import type { EnergySnapshot } from '../energy/schema';
import type { CanvasAsset } from './canvas-views';

export const otherLocations = 'Other locations';

// The capture's regions, sorted; the tree view adds the assets outside the capture's countries.
export function regionsOf(snapshot: EnergySnapshot | null, withOther: boolean): string[] {
  const regions = [...new Set((snapshot?.countries ?? []).map((country) => country.region))].sort();
  return withOther ? [...regions, otherLocations] : regions;
}

// A stored region that no longer exists counts as all regions ("").
export function appliedRegion(stored: string, regions: readonly string[]): string {
  return regions.includes(stored) ? stored : '';
}

export function regionCountryCodes(snapshot: EnergySnapshot | null, region: string): Set<string> {
  return new Set(
    (snapshot?.countries ?? [])
      .filter((country) => !region || country.region === region)
      .map((country) => country.code),
  );
}

// "Other locations" keeps the assets whose country is not a capture country; a region keeps its countries' assets.
export function regionAssets<T extends CanvasAsset>(
  snapshot: EnergySnapshot | null,
  region: string,
  assets: readonly T[],
): T[] {
  if (!region) return [...assets];
  if (region === otherLocations) {
    const captured = regionCountryCodes(snapshot, '');
    return assets.filter((asset) => !captured.has(asset.country));
  }
  const codes = regionCountryCodes(snapshot, region);
  return assets.filter((asset) => codes.has(asset.country));
}
