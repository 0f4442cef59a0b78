// "Site context" at the end of an asset preview: the site's hourly weather, the country's national
// generation for solar and wind sites, and for German sites the four operators' projections.
import { useEffect, useEffectEvent, useState, type KeyboardEvent } from 'react';
import { ExternalLink } from '../../energy/ExternalLink';
import { buildSettings } from '../../energy/settings';
import { utcToday } from '../../energy/reporting-day';
import { formatTime } from '../../lib/dates';
import { errorMessage } from '../../lib/errors';
import { transferFailure } from '../../lib/transfer-failure';
import { ReportingDateField } from '../../snapshots/ReportingDateField';
import { inventorySettings } from '../inventory-settings';
import { countryName } from '../kinds';
import type { Asset, NetzProjection } from '../schema';
import { chosenOperators, chosenProjection, generationCache, projectionCache, weatherCache } from './caches';
import { seriesNames, seriesOfTechnology, serviceCountry, type GenerationContext, type SeriesKey } from './generation';
import { IntervalProfile } from './IntervalProfile';
import { projectionKey, productNames, requestGeneration, requestProjection, type Fuel, type Product } from './requests';
import {
  fetchWeather,
  firstContextDay,
  validDay,
  weatherRequest,
  type WeatherRequest,
  type WeatherResult,
} from './weather';

type Props = { asset: Asset; input: string; change: (text: string) => void };

// One request's state: its result (kept while a refresh runs or fails), running, and its failure. The
// cache is read again only when what it is keyed by (`key`) changes.
function useRequest<T>(cached: () => T | undefined, key: string) {
  const [result, setResult] = useState<T | undefined>(cached);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const readCache = useEffectEvent(() => {
    setResult(cached());
    setError('');
  });
  useEffect(() => readCache(), [key]);
  const run = (request: () => Promise<T>, fallback = 'The request failed.') => {
    setRunning(true);
    setError('');
    request().then(
      (value) => {
        setResult(value);
        setRunning(false);
      },
      (failure: unknown) => {
        setError(transferFailure(errorMessage(failure)) || fallback);
        setRunning(false);
      },
    );
  };
  return { result, running, error, run };
}

function number(value: number | null): string {
  return value === null ? '—' : value.toLocaleString('en-GB', { maximumFractionDigits: 2 });
}

function WeatherSection({ asset, day }: { asset: Asset; day: string }) {
  let request: WeatherRequest | null = null;
  let problem = '';
  try {
    request = weatherRequest(asset.coordinates, day);
  } catch (failure) {
    problem = errorMessage(failure);
  }
  const url = request?.url ?? '';
  const weather = useRequest<WeatherResult>(() => (url ? weatherCache.peek(url) : undefined), url);
  const result = weather.result;
  const onTableKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const row = 24;
    if (event.key === 'ArrowDown') event.currentTarget.scrollTop += row;
    else if (event.key === 'ArrowUp') event.currentTarget.scrollTop -= row;
    else return;
    event.preventDefault();
  };
  return (
    <section className="site-context-section" aria-label="Site weather">
      <header className="site-context-head">
        <h5>Site weather</h5>
        {request ? (
          <button
            type="button"
            className="bar-button"
            disabled={weather.running}
            onClick={() =>
              weather.run(
                () => weatherCache.get(request.url, () => fetchWeather(request), Boolean(result)),
                'The weather request failed.',
              )
            }
          >
            {weather.running ? 'Requesting…' : result ? 'Refresh weather' : 'Request weather'}
          </button>
        ) : null}
      </header>
      {!request ? <p role="alert">{problem || 'Weather is unavailable for this site and day.'}</p> : null}
      {request ? (
        <>
          <p>
            {day} UTC · {request.label}
          </p>
          <p>
            Site (lat, lon) {request.latitude.toFixed(4)}°, {request.longitude.toFixed(4)}°
          </p>
        </>
      ) : null}
      {weather.error ? <p role="alert">{weather.error}</p> : null}
      {result ? (
        <>
          <p>
            {result.reported
              ? `${result.complete} of 24 hours have all three readings.`
              : 'No weather readings were returned for this UTC day.'}
          </p>
          <p>
            Model grid (lat, lon) {result.latitude.toFixed(4)}°, {result.longitude.toFixed(4)}° · Retrieved{' '}
            {formatTime(result.retrievedAt)}
          </p>
          <p className="site-context-note">
            Cloud is total sky cover. Solar is horizontal shortwave irradiance averaged over the preceding hour. Wind is
            speed at 10 m. A dash means missing.
          </p>
          <div className="site-context-weather" tabIndex={0} onKeyDown={onTableKey}>
            <table aria-label={`Site weather by UTC hour on ${day}`}>
              <thead>
                <tr>
                  <th>UTC</th>
                  <th>Cloud %</th>
                  <th>Solar W/m²</th>
                  <th>Wind m/s</th>
                </tr>
              </thead>
              <tbody>
                {result.hours.map((row) => (
                  <tr key={row.hour}>
                    <td>{row.hour}</td>
                    <td>{number(row.cloud_cover)}</td>
                    <td>{number(row.shortwave_radiation)}</td>
                    <td>{number(row.wind_speed_10m)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </>
      ) : null}
      {request ? (
        <p className="site-context-links">
          <ExternalLink href={request.docs} label="Open-Meteo" /> ·{' '}
          <ExternalLink href={request.url} label="Hourly data" /> ·{' '}
          <ExternalLink href={inventorySettings.ccByUrl} label="CC BY 4.0" />
        </p>
      ) : null}
    </section>
  );
}

function GenerationSection({ asset, day, series }: { asset: Asset; day: string; series: SeriesKey[] }) {
  const country = serviceCountry(asset.country);
  const name = countryName(asset.country);
  const generationKey = `${country}|${day}`;
  const generation = useRequest<GenerationContext>(
    () => (country ? generationCache.peek(generationKey) : undefined),
    generationKey,
  );
  const [chosen, setChosen] = useState<SeriesKey | null>(null);
  const context = generation.result;
  const withReadings = context ? series.filter((key) => context.readings[key]?.some((value) => value !== null)) : [];
  const shown = chosen && withReadings.includes(chosen) ? chosen : (withReadings[0] ?? series[0]);
  const values = context?.readings[shown];
  return (
    <section className="site-context-section" aria-label="Generation context">
      <header className="site-context-head">
        <h5>Generation context</h5>
        <span>{name} · national</span>
      </header>
      {!country ? (
        <p>Energy-Charts has no national series for this location.</p>
      ) : (
        <>
          <p>Public net generation across {name}. Individual facility output is outside this series.</p>
          <p>
            UTC day {day}{' '}
            <button
              type="button"
              className="bar-button"
              disabled={generation.running}
              onClick={() => generation.run(() => requestGeneration(country, day, Boolean(context)))}
            >
              {generation.running ? 'Requesting…' : context ? 'Refresh generation' : 'Request generation'}
            </button>
          </p>
          {generation.error ? <p role="alert">{generation.error}</p> : null}
          {context ? (
            <>
              {withReadings.length > 1 ? (
                <label>
                  <span>Generation series</span>
                  <select value={shown} onChange={(event) => setChosen(event.target.value as SeriesKey)}>
                    {withReadings.map((key) => (
                      <option key={key} value={key}>
                        {seriesNames[key]}
                      </option>
                    ))}
                  </select>
                </label>
              ) : null}
              {values && values.some((value) => value !== null) ? (
                <>
                  <p>
                    {seriesNames[shown]} · MW{' '}
                    <span>{`${values.filter((value) => value !== null).length}/${values.length} intervals · ${context.interval} min`}</span>
                  </p>
                  {shown === 'wind' && context.combinedWind ? (
                    <p>Sum of onshore and offshore generation where both report.</p>
                  ) : null}
                  <IntervalProfile name={seriesNames[shown]} values={values} interval={context.interval} />
                </>
              ) : (
                <p>No {asset.technology.toLowerCase()} series reported for this UTC day.</p>
              )}
              <p>
                Generated {formatTime(context.generatedAt)} · Retrieved {formatTime(context.retrievedAt)} ·{' '}
                <ExternalLink href={context.sourceUrl} label="Energy-Charts request" /> ·{' '}
                {context.license === inventorySettings.generationLicence ? (
                  <ExternalLink href={inventorySettings.ccByUrl} label="CC BY 4.0" />
                ) : (
                  context.license
                )}
              </p>
            </>
          ) : (
            <p>
              <ExternalLink href={inventorySettings.generationHomeUrl} label="Fraunhofer ISE · Energy-Charts" />
            </p>
          )}
        </>
      )}
    </section>
  );
}

const netzPages: Record<Fuel, string> = {
  solar: buildSettings.netzSolarUrl,
  wind_onshore: buildSettings.netzWindOnshoreUrl,
  wind_offshore: buildSettings.netzWindOffshoreUrl,
};

function ProjectionSection({ day, fuels }: { day: string; fuels: Fuel[] }) {
  const remembered = chosenProjection.get(day) ?? {};
  const [fuel, setFuel] = useState<Fuel>(
    fuels.includes(remembered.fuel as Fuel) ? (remembered.fuel as Fuel) : fuels[0],
  );
  const currentMonth = day.slice(0, 7) === utcToday().slice(0, 7);
  const [product, setProduct] = useState<Product>(
    (remembered.product as Product) ?? (currentMonth ? 'betrieblich' : 'qualitaetsgesichert'),
  );
  const key = projectionKey(day, fuel, product);
  const projection = useRequest<NetzProjection>(() => projectionCache.peek(key), key);
  const [operator, setOperator] = useState<string | null>(null);
  useEffect(() => {
    chosenProjection.set(day, { fuel, product });
  }, [day, fuel, product]);
  const result = projection.result;
  const areas = result?.areas ?? [];
  const shownOperator =
    (operator && areas.some((area) => area.operator === operator) ? operator : null) ??
    chosenOperators.get(key) ??
    areas.find((area) => area.values.some((value) => value !== null))?.operator ??
    areas[0]?.operator;
  const area = areas.find((candidate) => candidate.operator === shownOperator);
  const name = seriesNames[fuel];
  return (
    <section className="site-context-section" aria-label="German TSO projections">
      <header className="site-context-head">
        <h5>Four-TSO projections</h5>
      </header>
      <p>
        Netztransparenz publishes {name.toLowerCase()} estimates for each German transmission control area.
        {day >= '2015-01-01' ? ' The estimates include generation that curtailment prevented.' : ''}
      </p>
      {fuels.length > 1 ? (
        <label>
          <span>Projection series</span>
          <select value={fuel} onChange={(event) => setFuel(event.target.value as Fuel)}>
            {fuels.map((candidate) => (
              <option key={candidate} value={candidate}>
                {seriesNames[candidate]}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      <label>
        <span>Projection product</span>
        <select value={product} onChange={(event) => setProduct(event.target.value as Product)}>
          {(Object.keys(productNames) as Product[]).map((candidate) => (
            <option key={candidate} value={candidate}>
              {productNames[candidate]}
            </option>
          ))}
        </select>
      </label>
      {product === 'qualitaetsgesichert' ? (
        <p>The operators publish checked readings after the reporting month.</p>
      ) : null}
      <p>
        UTC day {day}{' '}
        <button
          type="button"
          className="bar-button"
          disabled={projection.running}
          onClick={() => projection.run(() => requestProjection(day, fuel, product, Boolean(result)))}
        >
          {projection.running ? 'Requesting…' : result ? 'Refresh projection' : 'Request projection'}
        </button>
      </p>
      {projection.error ? <p role="alert">{projection.error}</p> : null}
      {result ? (
        <>
          <label>
            <span>TSO control area</span>
            <select
              value={shownOperator}
              onChange={(event) => {
                setOperator(event.target.value);
                chosenOperators.set(key, event.target.value);
              }}
            >
              {areas.map((candidate) => (
                <option key={candidate.operator} value={candidate.operator}>
                  {candidate.operator}
                </option>
              ))}
            </select>
          </label>
          {area && result.interval && area.values.some((value) => value !== null) ? (
            <>
              <p>
                {name} projection · MW{' '}
                <span>{`${area.values.filter((value) => value !== null).length}/${area.values.length} intervals · ${result.interval} min`}</span>
              </p>
              <IntervalProfile
                name={`${name} projection`}
                values={area.values}
                interval={result.interval}
                decimals={3}
              />
            </>
          ) : (
            <p>No projection intervals reported for this UTC day.</p>
          )}
          <p>
            Retrieved {formatTime(result.retrievedAt)} ·{' '}
            <ExternalLink href={inventorySettings.netzApiUrl} label="API request (sign-in required)" />
          </p>
        </>
      ) : null}
      <p>
        {fuels.map((candidate) => (
          <span key={candidate}>
            <ExternalLink href={netzPages[candidate]} label={`Netztransparenz · ${seriesNames[candidate]}`} />{' '}
          </span>
        ))}
      </p>
    </section>
  );
}

export function SiteContext({ asset, input, change }: Props) {
  const today = utcToday();
  const [lon, lat] = asset.coordinates;
  const day = validDay(input, today) ? input : null;
  const series = seriesOfTechnology(asset.kind, asset.technology);
  const fuels = series.filter((key): key is Fuel => key !== 'wind');
  const mapUrl = `${inventorySettings.mapSiteUrl}?mlat=${lat}&mlon=${lon}#map=14/${lat}/${lon}`;
  return (
    <section className="site-context" aria-label="Site context">
      <h4>Site context</h4>
      <p>
        <ExternalLink href={mapUrl} label="Open in OpenStreetMap" />
      </p>
      <ReportingDateField label="Context day (UTC)" value={input} min={firstContextDay} max={today} change={change} />
      {day ? (
        <>
          <WeatherSection key={`${day}|${lon}|${lat}`} asset={asset} day={day} />
          {series.length ? (
            <GenerationSection key={`g|${day}|${asset.country}`} asset={asset} day={day} series={series} />
          ) : null}
          {series.length && asset.country === 'DE' && fuels.length ? (
            <ProjectionSection key={`p|${day}`} day={day} fuels={fuels} />
          ) : null}
        </>
      ) : (
        <p role="alert">Enter a day from 1 Jan 1940 through today.</p>
      )}
    </section>
  );
}
