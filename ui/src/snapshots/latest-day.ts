// Asks the back end for the newest UTC day whose electricity data is published in full.
import { invoke } from '../bridge/bridge';
import { isoDay } from '../energy/schema';
import { checkReply } from '../lib/replies';

export async function latestCompleteElectricityDay(): Promise<string> {
  const reply = await invoke<unknown>('latest_complete_electricity_day');
  return checkReply('latest_complete_electricity_day', isoDay, reply);
}
