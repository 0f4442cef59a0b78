// The open capture's supplemental readings, grouped by source, place and day.
import type { SupplementalReading } from '../energy/schema';
import { climateNormalDay, formatDay, formatReading, formatTime } from '../energy/formats';
import { SourceLinks } from '../energy/SourceLinks';
import { ExternalLink } from '../energy/ExternalLink';
import { periodLabel, sourceName } from '../energy/vocabulary';
import { climateZoneCountry, climateZones, countryName, controlAreas, zoneLabel } from '../energy/zones';

const fixedPlaceNames: Record<string, string> = {
  DK: 'Denmark',
  DK1: 'Denmark West (DK1)',
  DK2: 'Denmark East (DK2)',
  GB: 'Great Britain',
  BE: 'Belgian control area',
  FI: 'Finland',
  NO: 'Norway',
};

export function placeName(reading: Pick<SupplementalReading, 'source' | 'place'>): string {
  const { source, place } = reading;
  if (source === 'desnzFuel') return 'United Kingdom';
  if (source === 'zenthal') return `${zoneLabel(place)} (${place})`;
  if (source === 'copernicusPecd' && climateZones.includes(place))
    return `${countryName(climateZoneCountry(place))} · ${place}`;
  if (controlAreas.includes(place)) return `${place} control area`;
  return fixedPlaceNames[place] ?? place;
}

function timeLabel(reading: SupplementalReading): string {
  return reading.source === 'copernicusPecd'
    ? climateNormalDay(reading.day)
    : `${periodLabel(reading.source)} ${formatDay(reading.day)}`;
}

function Reading({ reading }: { reading: SupplementalReading }) {
  const partial = reading.present < reading.expected;
  return (
    <details className="supplemental-reading">
      <summary>
        {reading.label} {reading.value === null ? 'Missing' : `${formatReading(reading.value)} ${reading.unit}`}
        {partial && ' Partial'}
      </summary>
      <p>
        {reading.basis} · {reading.present} of {reading.expected} intervals reported
      </p>
      {reading.revisions.length > 0 && <p>Source versions · {reading.revisions.join(', ')}</p>}
      {reading.note && <p>{reading.note}</p>}
      {reading.hourlyValues && (
        <details>
          <summary>Show hourly prices</summary>
          <table>
            <thead>
              <tr>
                <th scope="col">Hour start · UTC</th>
                <th scope="col">EUR/MWh</th>
              </tr>
            </thead>
            <tbody>
              {reading.hourlyValues.map((value, hour) => (
                <tr key={hour}>
                  <th scope="row">{String(hour).padStart(2, '0')}:00</th>
                  <td>{value === null ? 'Missing' : formatReading(value)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </details>
      )}
      <p>
        {reading.source === 'desnzFuel' || reading.source === 'copernicusPecd'
          ? 'Read from bundled edition'
          : `Retrieved ${formatTime(reading.retrievedAt)}`}
      </p>
      <SourceLinks source={reading.source} url={reading.url} />
      <ExternalLink href={reading.termsUrl} label="Source terms" />
    </details>
  );
}

export function SupplementalReadings({ readings }: { readings: readonly SupplementalReading[] }) {
  const groups = new Map<string, SupplementalReading[]>();
  for (const reading of readings) {
    const key = `${reading.source}|${reading.place}|${reading.day}`;
    groups.set(key, [...(groups.get(key) ?? []), reading]);
  }
  return (
    <section className="supplemental-readings" aria-label="Supplemental readings">
      {[...groups.values()].map((group) => (
        <div key={`${group[0].source}|${group[0].place}|${group[0].day}`}>
          <h4>
            {sourceName(group[0].source)} · {placeName(group[0])}{' '}
            <span className="time-label">{timeLabel(group[0])}</span>
          </h4>
          {group.map((reading) => (
            <Reading key={reading.metric} reading={reading} />
          ))}
        </div>
      ))}
    </section>
  );
}
