import { describe, expect, it } from 'vitest';
import { DeviceSettingsStore } from './store';

function desktop(replies: Record<string, (args: Record<string, unknown>) => unknown>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const store = new DeviceSettingsStore({
    desktop: true,
    invoke: async (command, args) => {
      calls.push({ command, args });
      return replies[command](args);
    },
    readLocal: () => null,
    writeLocal: () => {},
  });
  return { store, calls };
}

function browser(initial: string | null) {
  let stored = initial;
  const store = new DeviceSettingsStore({
    desktop: false,
    invoke: () => Promise.reject(new Error('no commands outside desktop mode')),
    readLocal: () => stored,
    writeLocal: (text) => {
      stored = text;
    },
  });
  return { store, stored: () => stored, change: (text: string) => (stored = text) };
}

describe('device settings store', () => {
  it('merges the saved settings over the defaults, switch by switch', async () => {
    const { store } = desktop({ read_device_settings: () => ({ historyDays: 30, enabledSources: { elia: true } }) });
    await store.load();
    const { settings, loadError } = store.getView();
    expect(loadError).toBe('');
    expect(settings.historyDays).toBe(30);
    expect(settings.assetRows).toBe(40);
    expect(settings.enabledSources.eex).toBe(false);
    expect(settings.enabledSources.elia).toBe(true);
    expect(settings.enabledSources.fingrid).toBe(false);
  });

  it('fails the whole load on one bad value and keeps the defaults', async () => {
    const { store } = desktop({ read_device_settings: () => ({ historyDays: 14, assetRows: 80 }) });
    await store.load();
    expect(store.getView().loadError).toMatch(/^Error: The reply of read_device_settings is not valid \(historyDays/);
    expect(store.getView().settings.assetRows).toBe(40);
    await expect(store.save('assetRows', 20)).rejects.toBe(store.getView().loadError);
  });

  it('sends expected null for a key never stored, and applies the answer', async () => {
    const { store, calls } = desktop({
      read_device_settings: () => ({}),
      save_device_setting: (args) => ({ [args.key as string]: args.value }),
    });
    await store.save('zenthalZone', 'NO5');
    expect(calls[1]).toEqual({
      command: 'save_device_setting',
      args: { key: 'zenthalZone', value: 'NO5', expected: null },
    });
    expect(store.saved).toEqual({ zenthalZone: 'NO5' });
  });

  it('queues saves, each carrying the value last received', async () => {
    let stored: Record<string, unknown> = { historyDays: 7 };
    const { store, calls } = desktop({
      read_device_settings: () => stored,
      save_device_setting: (args) => (stored = { ...stored, [args.key as string]: args.value }),
    });
    await Promise.all([store.save('historyDays', 30), store.save('historyDays', 90)]);
    expect(calls.filter((c) => c.command === 'save_device_setting').map((c) => c.args.expected)).toEqual([7, 30]);
    expect(store.getView().settings.historyDays).toBe(90);
  });

  it('reloads after a refused save and passes the refusal on as it came', async () => {
    let reads = 0;
    const { store } = desktop({
      read_device_settings: () => ({ historyDays: reads++ === 0 ? 7 : 30 }),
      save_device_setting: () => {
        throw 'Workspace settings changed. Review the latest settings and try again.';
      },
    });
    await expect(store.save('historyDays', 90)).rejects.toBe(
      'Workspace settings changed. Review the latest settings and try again.',
    );
    expect(store.getView().settings.historyDays).toBe(30);
  });

  it('refuses an invalid value before anything is sent', async () => {
    const { store, calls } = desktop({ read_device_settings: () => ({}) });
    await expect(store.save('agent', { provider: 'codex', model: 'x'.repeat(181), access: 'ask' })).rejects.toThrow(
      /The setting agent is not valid/,
    );
    expect(calls.map((c) => c.command)).toEqual(['read_device_settings']);
  });

  it('keeps settings in local storage outside desktop mode and notices a change from another tab', async () => {
    const page = browser(null);
    await page.store.save('assetRows', 80);
    expect(JSON.parse(page.stored()!)).toEqual({ assetRows: 80 });
    page.change(JSON.stringify({ assetRows: 20 }));
    await expect(page.store.save('assetRows', 40)).rejects.toThrow(
      'Settings changed in another tab. Review them and try again.',
    );
    expect(page.store.getView().settings.assetRows).toBe(20);
  });
});
