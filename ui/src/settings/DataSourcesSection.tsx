// The Data sources section: the source switches, the live-price zone, the Fingrid key hints and the
// two bundled infrastructure sources. Each change saves `enabledSources` with that one switch changed.
import { desktopMode } from '../bridge/bridge';
import { ExternalLink } from '../energy/ExternalLink';
import { buildSettings } from '../energy/settings';
import { zoneLabel } from '../energy/zones';
import { useDeviceSettings } from '../device-settings/device-settings';
import { zoneCodes, type SourceSwitch } from '../device-settings/schema';
import { SettingsSelect } from './SettingsSelect';
import { SwitchRow } from './SwitchRow';
import { useSettingSave } from './use-setting-save';
import { SettingsAlert } from './SettingsAlert';

const name = buildSettings.zenthalName;

type SwitchText = { key: SourceSwitch; label: string; description: string };

const marketSwitches: SwitchText[] = [
  {
    key: 'eex',
    label: 'EEX · Gas and power futures',
    description:
      'Save the last reported order-book trade for each available contract. Uses daily files from the 15-minute delayed feed. Free for local, noncommercial use. Off by default: this installation has no source of these trades, so turn it on only if your build is configured with one.',
  },
  { key: 'energinet', label: 'Energinet · Denmark', description: 'Hourly electricity consumption and generation by fuel for DK1 and DK2. Totals use the UTC day.' },
  {
    key: 'energinetGas',
    label: 'Energinet · Balancing gas',
    description: 'Neutral, purchase and sale prices in DKK/MWh for the operator’s gas day. Prices can change before invoicing. No key required.',
  },
  {
    key: 'nveReservoir',
    label: 'NVE · Norwegian reservoirs',
    description: 'National hydropower reservoir fill as a share of energy capacity for the week ending Sunday. No key required.',
  },
  {
    key: 'elexon',
    label: 'Elexon · Great Britain',
    description: 'Metered generation by fuel for the British settlement day. Excludes interconnectors and unmetered embedded generation.',
  },
  {
    key: 'desnzFuel',
    label: 'DESNZ · UK fuel purchase prices',
    description: 'Gas and oil prices paid by major UK power producers. Uses the latest completed quarter in the bundled September 2026 edition of QEP 3.2.1. No key required.',
  },
  { key: 'elia', label: 'Elia · Belgium', description: 'Quarter-hourly fossil gas generation in the Belgian control area. Totals use the UTC day.' },
  {
    key: 'zenthal',
    label: `${name} · Day-ahead prices`,
    description: `Save hourly prices and their mean for one bidding zone per UTC day. Add a ${name} API key in API keys.`,
  },
];

const keyedSwitches: SwitchText[] = [
  {
    key: 'fingrid',
    label: 'Fingrid · Finland',
    description: 'National electricity consumption for the UTC day from dataset 124. Requests require a Fingrid API key.',
  },
  {
    key: 'netzProjections',
    label: 'Netztransparenz · German TSO projections',
    description:
      'Save provisional solar, onshore wind and offshore wind estimates for each control area, from 00:00 to 24:00 UTC. From 2015, estimates include generation prevented by curtailment. Add the client ID and secret in API keys.',
  },
];

const infrastructureSwitches: SwitchText[] = [
  {
    key: 'emodnetWind',
    label: 'EMODnet / CETMAR · Offshore wind',
    description:
      'Show the 910 offshore wind farms of the EMODnet release of 27 January 2026 (data originator CETMAR), points and polygons. The map, table and tree update immediately. This bundled source works offline without an API key.',
  },
  {
    key: 'repd',
    label: 'DESNZ · UK Renewable Energy Planning Database',
    description: 'Show mapped planning records from the June 2021 release. Inspect each project’s technology, electrical capacity and planning status offline.',
  },
];

export const zoneItems = zoneCodes.map((code) => ({ value: code, label: `${code} · ${zoneLabel(code)}` }));

export function DataSourcesSection({ onManageKeys }: { onManageKeys: () => void }) {
  const { settings } = useDeviceSettings();
  const { saving, error, save } = useSettingSave();
  const sources = settings.enabledSources;

  const row = ({ key, label, description }: SwitchText) => (
    <SwitchRow key={key} label={label} description={description} checked={sources[key]} disabled={saving} onChange={(on) => void save('enabledSources', { ...sources, [key]: on })} />
  );

  return (
    <>
      <h3 className="settings-section bar-label">Market data</h3>
      <p className="settings-note">Include these sources when you request a new snapshot. Opening a saved snapshot reuses its readings. Energinet, Elexon and Elia work without an API key.</p>
      {marketSwitches.map(row)}
      <div className="settings-row">
        <span className="settings-row-heading">Price bidding zone</span>
        <SettingsSelect label={`${name} bidding zone`} value={settings.zenthalZone} items={zoneItems} disabled={saving} onChange={(zone) => void save('zenthalZone', zone)} />
      </div>
      {keyedSwitches.map(row)}
      <div className="settings-row settings-hint">
        <span>Save a Fingrid key in API keys or set FINGRID_API_KEY when you start Ampora.</span>
        <span className="settings-actions">
          <button type="button" className="bar-button" onClick={onManageKeys}>
            Manage API keys
          </button>
          <ExternalLink href={`${buildSettings.fingridPortalUrl}/en/instructions`} label="Get a Fingrid API key" />
        </span>
      </div>
      {desktopMode ? null : <p className="settings-note">Open the desktop app to request market data.</p>}
      <SettingsAlert text={error} />
      <h3 className="settings-section bar-label settings-section-next">Infrastructure</h3>
      {infrastructureSwitches.map(row)}
    </>
  );
}
