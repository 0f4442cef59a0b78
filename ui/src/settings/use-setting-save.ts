// Saving one device setting from a section: the controls are disabled while it runs and a refusal is
// shown as it came (the store has already read the stored values again).
import { useCallback, useState } from 'react';
import { errorText } from '../lib/errors';
import { deviceSettingsStore } from '../device-settings/device-settings';
import type { SettingKey, SettingValue } from '../device-settings/schema';

export function useSettingSave() {
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const save = useCallback(async <K extends SettingKey>(key: K, value: SettingValue<K>) => {
    setSaving(true);
    setError('');
    try {
      await deviceSettingsStore.save(key, value);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  }, []);
  return { saving, error, save };
}
