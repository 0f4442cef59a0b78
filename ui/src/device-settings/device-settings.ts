// The page's one device settings store and the hook views read it through.
import { useSyncExternalStore } from 'react';
import { desktopMode, invoke } from '../bridge/bridge';
import { readLocal, storageKeys, writeLocal } from '../registers/storage-keys';
import { DeviceSettingsStore, type SettingsView } from './store';

export const deviceSettingsStore = new DeviceSettingsStore({
  desktop: desktopMode,
  invoke,
  readLocal: () => readLocal(storageKeys.deviceSettings),
  writeLocal: (text) => {
    if (!writeLocal(storageKeys.deviceSettings, text)) throw new Error('The browser refused to store the settings.');
  },
});

if (!desktopMode && typeof window !== 'undefined') {
  window.addEventListener('storage', (event) => {
    if (event.key === storageKeys.deviceSettings) void deviceSettingsStore.reload();
  });
}

export function useDeviceSettings(): SettingsView {
  return useSyncExternalStore(deviceSettingsStore.subscribe, deviceSettingsStore.getView);
}
