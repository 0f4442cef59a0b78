// The settings dialog. Its General section changes the label style and the two view settings kept
// in the device settings store; the other sections come with the views they configure.
import { useState } from 'react';
import { Checkbox } from '@base-ui/react/checkbox';
import { Dialog } from '@base-ui/react/dialog';
import { Select } from '@base-ui/react/select';
import { Tabs } from '@base-ui/react/tabs';
import { Check, ChevronDown, X } from 'lucide-react';
import { errorText } from '../lib/errors';
import { deviceSettingsStore, useDeviceSettings } from './device-settings';
import type { SettingKey, SettingValue } from './schema';

type Props = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  upperCaseLabels: boolean;
  onUpperCaseLabels: (on: boolean) => void;
};

export function SettingsDialog({ open, onOpenChange, upperCaseLabels, onUpperCaseLabels }: Props) {
  const { settings, loadError } = useDeviceSettings();
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState('');

  const save = async <K extends SettingKey>(key: K, value: SettingValue<K>) => {
    setSaving(true);
    setSaveError('');
    try {
      await deviceSettingsStore.save(key, value);
    } catch (failure) {
      setSaveError(errorText(failure));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={(next) => onOpenChange(next)}>
      <Dialog.Portal>
        <Dialog.Backdrop className="dialog-backdrop" />
        <Dialog.Popup className="settings-dialog">
          <header className="settings-header">
            <Dialog.Title className="settings-title bar-label">Settings</Dialog.Title>
            <Dialog.Close className="bar-icon" aria-label="Close settings">
              <X size={14} aria-hidden="true" />
            </Dialog.Close>
          </header>
          <Tabs.Root defaultValue="general" className="settings-body">
            <Tabs.List className="settings-tabs" aria-label="Settings sections">
              <Tabs.Tab value="general" className="settings-tab bar-label">
                General
              </Tabs.Tab>
            </Tabs.List>
            {loadError ? (
              <p className="settings-alert" role="alert">
                Could not load preferences. {loadError}
              </p>
            ) : null}
            <Tabs.Panel value="general" className="settings-panel">
              <h3 className="settings-section bar-label">Workspace preferences</h3>
              <label className="settings-row settings-check">
                <Checkbox.Root className="settings-checkbox" checked={upperCaseLabels} onCheckedChange={(on) => onUpperCaseLabels(on)}>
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
              {saveError ? (
                <p className="settings-alert" role="alert">
                  {saveError}
                </p>
              ) : null}
            </Tabs.Panel>
          </Tabs.Root>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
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

function ChoiceRow<T extends number>({ heading, help, label, value, choices, unit, disabled, onChange }: ChoiceProps<T>) {
  const items = choices.map((choice) => ({ value: choice, label: `${choice}${unit}` }));
  return (
    <div className="settings-row">
      <div className="settings-row-text">
        <span className="settings-row-heading">{heading}</span>
        <span className="settings-row-help">{help}</span>
      </div>
      <Select.Root items={items} value={value} disabled={disabled} onValueChange={(next) => next !== null && onChange(next as T)}>
        <Select.Trigger className="bar-button settings-select" aria-label={label}>
          <Select.Value />
          <Select.Icon>
            <ChevronDown size={13} aria-hidden="true" />
          </Select.Icon>
        </Select.Trigger>
        <Select.Portal>
          <Select.Positioner className="menu-positioner" alignItemWithTrigger={false} sideOffset={4}>
            <Select.Popup className="menu-popup">
              <Select.List>
                {items.map((item) => (
                  <Select.Item key={item.value} value={item.value} className="menu-item">
                    <Select.ItemIndicator className="menu-indicator">
                      <Check size={13} aria-hidden="true" />
                    </Select.ItemIndicator>
                    <Select.ItemText>{item.label}</Select.ItemText>
                  </Select.Item>
                ))}
              </Select.List>
            </Select.Popup>
          </Select.Positioner>
        </Select.Portal>
      </Select.Root>
    </div>
  );
}
