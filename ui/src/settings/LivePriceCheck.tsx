// The live-price service's latest per-zone daily averages, checked on request under its key row.
import { useState } from 'react';
import { z } from 'zod';
import { invoke } from '../bridge/bridge';
import { ExternalLink } from '../energy/ExternalLink';
import { formatValue } from '../energy/formats';
import { buildSettings } from '../energy/settings';
import { formatTime } from '../lib/dates';
import { checkReply } from '../lib/replies';
import { SettingsAlert } from './SettingsAlert';

const latestPrices = z.looseObject({
  day: z.string(),
  retrievedAt: z.string(),
  zones: z.record(z.string(), z.number().nullable()),
});
type LatestPrices = z.output<typeof latestPrices>;

const name = buildSettings.zenthalName;

// A failure's text: the rejection as it came, else the general sentence.
export function priceCheckFailure(failure: unknown): string {
  return typeof failure === 'string' ? failure : 'Could not check the latest prices.';
}

export function reportingLine(prices: LatestPrices): string {
  const values = Object.values(prices.zones);
  return `Source day ${prices.day} · ${values.filter((value) => value !== null).length} of ${values.length} zones report a daily average.`;
}

export function LivePriceCheck() {
  const [running, setRunning] = useState(false);
  const [prices, setPrices] = useState<LatestPrices | null>(null);
  const [error, setError] = useState('');

  const check = async () => {
    setRunning(true);
    setError('');
    try {
      setPrices(checkReply('zenthal_latest_prices', latestPrices, await invoke('zenthal_latest_prices')));
    } catch (failure) {
      setPrices(null);
      setError(priceCheckFailure(failure));
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="live-price-check">
      <span className="settings-actions">
        <button type="button" className="bar-button" disabled={running} onClick={() => void check()}>
          {running ? 'Checking prices…' : 'Check latest prices'}
        </button>
        <ExternalLink href={buildSettings.zenthalKeysUrl} label="Get an API key" />
      </span>
      <SettingsAlert text={error} />
      {prices ? (
        <div className="live-price-result">
          <p className="settings-note">{reportingLine(prices)}</p>
          <details>
            <summary>Show daily average prices</summary>
            <p className="settings-row-help">
              These are the provider’s reported EUR averages. Saved UTC-day prices use reported hourly intervals.
            </p>
            <table className="settings-table" aria-label="Latest zone prices">
              <thead>
                <tr>
                  <th scope="col">Zone</th>
                  <th scope="col">Provider average · EUR/MWh</th>
                </tr>
              </thead>
              <tbody>
                {Object.entries(prices.zones).map(([zone, average]) => (
                  <tr key={zone}>
                    <td>{zone}</td>
                    <td>{average === null ? 'Missing' : formatValue(average)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </details>
          <p className="settings-row-help">
            Data via {name} (CC BY 4.0), from ENTSO-E. Retrieved {formatTime(prices.retrievedAt)}.{' '}
            <ExternalLink href={buildSettings.zenthalPrivacyUrl} label="Source terms" />
          </p>
        </div>
      ) : null}
    </div>
  );
}
