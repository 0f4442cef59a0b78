// The device settings store: the per-user settings the back end keeps in its settings file, loaded
// once and shared, changed through queued saves that carry the value last received as `expected`.
import { errorText } from '../lib/errors';
import { jsonEqual } from '../lib/json-equal';
import { checkReply, checkValue } from '../lib/replies';
import {
  deviceSettings,
  mergeSettings,
  defaultSettings,
  settingRules,
  type MergedSettings,
  type SavedSettings,
  type SettingKey,
  type SettingValue,
} from './schema';

export type SettingsDeps = {
  desktop: boolean;
  invoke: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  // Outside desktop mode the settings live in local storage as one JSON object.
  readLocal: () => string | null;
  writeLocal: (text: string) => void;
};

export type SettingsView = { settings: MergedSettings; loadError: string };

export class DeviceSettingsStore {
  #deps: SettingsDeps;
  #saved: SavedSettings = {};
  #view: SettingsView = { settings: defaultSettings(), loadError: '' };
  #loading: Promise<void> | null = null;
  #writes: Promise<unknown> = Promise.resolve();
  #subscribers = new Set<() => void>();

  constructor(deps: SettingsDeps) {
    this.#deps = deps;
  }

  get saved(): SavedSettings {
    return this.#saved;
  }

  getView = (): SettingsView => this.#view;

  // The first subscriber starts the load.
  subscribe = (subscriber: () => void): (() => void) => {
    this.#subscribers.add(subscriber);
    void this.load();
    return () => this.#subscribers.delete(subscriber);
  };

  #set(view: SettingsView): void {
    this.#view = view;
    for (const subscriber of [...this.#subscribers]) subscriber();
  }

  #apply(saved: SavedSettings): void {
    this.#saved = saved;
    this.#set({ settings: mergeSettings(saved), loadError: '' });
  }

  async #read(): Promise<SavedSettings> {
    if (this.#deps.desktop)
      return checkReply('read_device_settings', deviceSettings, await this.#deps.invoke('read_device_settings', {}));
    const text = this.#deps.readLocal();
    return checkValue('The stored device settings', deviceSettings, text === null ? {} : JSON.parse(text));
  }

  // Shared by everyone who asks; forgotten after a failure so that the next caller tries again.
  load(): Promise<void> {
    if (!this.#loading) {
      this.#loading = this.#read().then(
        (saved) => this.#apply(saved),
        (error) => {
          this.#loading = null;
          this.#set({ settings: this.#view.settings, loadError: errorText(error) });
        },
      );
    }
    return this.#loading;
  }

  // Reads the settings again, as after a refused save or a change in another tab.
  reload(): Promise<void> {
    this.#loading = null;
    return this.load();
  }

  async save<K extends SettingKey>(key: K, value: SettingValue<K>): Promise<void> {
    await this.load();
    if (this.#view.loadError) throw this.#view.loadError;
    const checked = checkValue(`The setting ${key}`, settingRules[key], value);
    const run = this.#writes.then(async () => {
      const expected = this.#saved[key] ?? null;
      try {
        if (this.#deps.desktop) {
          this.#apply(
            checkReply(
              'save_device_setting',
              deviceSettings,
              await this.#deps.invoke('save_device_setting', { key, value: checked, expected }),
            ),
          );
          return;
        }
        const text = this.#deps.readLocal();
        const stored = checkValue('The stored device settings', deviceSettings, text === null ? {} : JSON.parse(text));
        if (!jsonEqual(stored[key] ?? null, expected))
          throw new Error('Settings changed in another tab. Review them and try again.');
        const next = { ...stored, [key]: checked };
        this.#deps.writeLocal(JSON.stringify(next));
        this.#apply(next);
      } catch (error) {
        await this.reload();
        throw error;
      }
    });
    this.#writes = run.catch(() => undefined);
    return run;
  }
}
