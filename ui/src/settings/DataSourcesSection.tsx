// The Data sources section: the source switches, the live-price zone, the Fingrid key hints and the
// two bundled infrastructure sources. Each change saves `enabledSources` with that one switch changed.
import { desktopMode } from '../bridge/bridge';
import { ExternalLink } from '../energy/ExternalLink';
import { buildSettings } from '../energy/settings';
import { settingsSections, switchFacts, tableText, type SettingsSection } from '../energy/source-facts';
import { zoneLabel } from '../energy/zones';
import { useDeviceSettings } from '../device-settings/device-settings';
import { zoneCodes, type SourceSwitch } from '../device-settings/schema';
import { SettingsSelect } from './SettingsSelect';
import { SwitchRow } from './SwitchRow';
import { useSettingSave } from './use-setting-save';
import { SettingsAlert } from './SettingsAlert';

const name = buildSettings.zenthalName;

type SwitchText = { key: SourceSwitch; label: string; description: string };

// One section's switches with their texts, in the order the source table lists them for it.
function sectionSwitches(section: SettingsSection): SwitchText[] {
  return settingsSections[section].map((key) => {
    const facts = switchFacts.find((candidate) => candidate.key === key);
    if (facts === undefined) throw new Error(`The source table's settings name the unknown switch ${key}.`);
    return { key, label: tableText(facts.label), description: tableText(facts.description) };
  });
}

const marketSwitches = sectionSwitches('market');
const keyedSwitches = sectionSwitches('keyed');
const infrastructureSwitches = sectionSwitches('infrastructure');

export const zoneItems = zoneCodes.map((code) => ({ value: code, label: `${code} · ${zoneLabel(code)}` }));

export function DataSourcesSection({ onManageKeys }: { onManageKeys: () => void }) {
  const { settings } = useDeviceSettings();
  const { saving, error, save } = useSettingSave();
  const sources = settings.enabledSources;

  const row = ({ key, label, description }: SwitchText) => (
    <SwitchRow
      key={key}
      label={label}
      description={description}
      checked={sources[key]}
      disabled={saving}
      onChange={(on) => void save('enabledSources', { ...sources, [key]: on })}
    />
  );

  return (
    <>
      <h3 className="settings-section bar-label">Market data</h3>
      <p className="settings-note">
        Include these sources when you request a new snapshot. Opening a saved snapshot reuses its readings. Energinet,
        Elexon and Elia work without an API key.
      </p>
      {marketSwitches.map(row)}
      <div className="settings-row">
        <span className="settings-row-heading">Price bidding zone</span>
        <SettingsSelect
          label={`${name} bidding zone`}
          value={settings.zenthalZone}
          items={zoneItems}
          disabled={saving}
          onChange={(zone) => void save('zenthalZone', zone)}
        />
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
