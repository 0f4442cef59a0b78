// The settings dialog: five sections behind tabs. The root keeps the section last shown; closing the
// dialog in desktop mode checks the agent programs again, since keys or accounts may have changed.
import { useRef } from 'react';
import { Checkbox } from '@base-ui/react/checkbox';
import { Dialog } from '@base-ui/react/dialog';
import { Tabs } from '@base-ui/react/tabs';
import { Check, X } from 'lucide-react';
import { desktopMode } from '../bridge/bridge';
import { AgentSection } from './AgentSection';
import { agentReadiness } from './agent-readiness';
import { ApiKeysSection } from './ApiKeysSection';
import { DataSourcesSection } from './DataSourcesSection';
import { useDeviceSettings } from '../device-settings/device-settings';
import { SettingsSelect } from './SettingsSelect';
import { StorageSection } from './StorageSection';
import { useSettingSave } from './use-setting-save';
import './settings.css';
import { SettingsAlert } from './SettingsAlert';

export const settingsSections = ['general', 'sources', 'storage', 'agent', 'keys'] as const;
export type SettingsSection = (typeof settingsSections)[number];

const sectionTitles: Record<SettingsSection, string> = {
  general: 'General',
  sources: 'Data sources',
  storage: 'Storage',
  agent: 'Agent',
  keys: 'API keys',
};

type Props = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  section: SettingsSection;
  onSection: (section: SettingsSection) => void;
  // The open energy project, whose folders the Storage section lists too.
  projectId: string | null;
  upperCaseLabels: boolean;
  onUpperCaseLabels: (on: boolean) => void;
};

export function SettingsDialog({
  open,
  onOpenChange,
  section,
  onSection,
  projectId,
  upperCaseLabels,
  onUpperCaseLabels,
}: Props) {
  const { loadError } = useDeviceSettings();
  const keysTab = useRef<HTMLButtonElement>(null);

  const manageKeys = () => {
    onSection('keys');
    requestAnimationFrame(() => keysTab.current?.focus());
  };

  const change = (next: boolean) => {
    onOpenChange(next);
    if (!next && desktopMode) void agentReadiness.checkAgain();
  };

  return (
    <Dialog.Root open={open} onOpenChange={(next) => change(next)}>
      <Dialog.Portal>
        <Dialog.Backdrop className="dialog-backdrop" />
        <Dialog.Popup className="settings-dialog">
          <header className="settings-header">
            <Dialog.Title className="settings-title bar-label">Settings</Dialog.Title>
            <Dialog.Close className="bar-icon" aria-label="Close settings">
              <X size={14} aria-hidden="true" />
            </Dialog.Close>
          </header>
          <Tabs.Root
            value={section}
            onValueChange={(next) => onSection(next as SettingsSection)}
            className="settings-body"
          >
            <Tabs.List className="settings-tabs" aria-label="Settings sections">
              {settingsSections.map((id) => (
                <Tabs.Tab
                  key={id}
                  value={id}
                  className="settings-tab bar-label"
                  ref={id === 'keys' ? keysTab : undefined}
                >
                  {sectionTitles[id]}
                </Tabs.Tab>
              ))}
            </Tabs.List>
            {loadError ? (
              <p className="settings-alert" role="alert">
                Could not load preferences. {loadError}
              </p>
            ) : null}
            <Tabs.Panel value="general" className="settings-panel">
              <GeneralSection upperCaseLabels={upperCaseLabels} onUpperCaseLabels={onUpperCaseLabels} />
            </Tabs.Panel>
            <Tabs.Panel value="sources" className="settings-panel">
              <DataSourcesSection onManageKeys={manageKeys} />
            </Tabs.Panel>
            <Tabs.Panel value="storage" className="settings-panel">
              <StorageSection projectId={projectId} />
            </Tabs.Panel>
            <Tabs.Panel value="agent" className="settings-panel">
              <AgentSection onManageKeys={manageKeys} />
            </Tabs.Panel>
            <Tabs.Panel value="keys" className="settings-panel">
              <ApiKeysSection />
            </Tabs.Panel>
          </Tabs.Root>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function GeneralSection({
  upperCaseLabels,
  onUpperCaseLabels,
}: {
  upperCaseLabels: boolean;
  onUpperCaseLabels: (on: boolean) => void;
}) {
  const { settings } = useDeviceSettings();
  const { saving, error, save } = useSettingSave();
  return (
    <>
      <h3 className="settings-section bar-label">Workspace preferences</h3>
      <label className="settings-row settings-check">
        <Checkbox.Root
          className="settings-checkbox"
          checked={upperCaseLabels}
          onCheckedChange={(on) => onUpperCaseLabels(on)}
        >
          <Checkbox.Indicator>
            <Check size={12} aria-hidden="true" />
          </Checkbox.Indicator>
        </Checkbox.Root>
        Uppercase labels
      </label>
      <ChoiceRow
        heading="Reading history"
        help="Initial period for a new history request."
        label="Default history period"
        value={settings.historyDays}
        choices={[7, 30, 90] as const}
        unit=" days"
        disabled={saving}
        onChange={(value) => save('historyDays', value)}
      />
      <ChoiceRow
        heading="Infrastructure table"
        help="Records per page."
        label="Infrastructure records per page"
        value={settings.assetRows}
        choices={[20, 40, 80] as const}
        unit=" records"
        disabled={saving}
        onChange={(value) => save('assetRows', value)}
      />
      <SettingsAlert text={error} />
    </>
  );
}

type ChoiceProps<T extends number> = {
  heading: string;
  help: string;
  label: string;
  value: T;
  choices: readonly T[];
  unit: string;
  disabled: boolean;
  onChange: (value: T) => void;
};

function ChoiceRow<T extends number>({
  heading,
  help,
  label,
  value,
  choices,
  unit,
  disabled,
  onChange,
}: ChoiceProps<T>) {
  return (
    <div className="settings-row">
      <div className="settings-row-text">
        <span className="settings-row-heading">{heading}</span>
        <span className="settings-row-help">{help}</span>
      </div>
      <SettingsSelect
        label={label}
        value={value}
        items={choices.map((choice) => ({ value: choice, label: `${choice}${unit}` }))}
        disabled={disabled}
        onChange={onChange}
      />
    </div>
  );
}
