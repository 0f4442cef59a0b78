// Fetches the board of a comparison day: the first saved capture of that board day, else a request for
// the day. The reply's board must be of that day.
import { parseSnapshotList } from '../energy/catalogue-rows';
import type { MarketBoard } from '../energy/schema';
import { checkCaptureWorkspace } from '../energy/unreadable-captures';
import { noBoardText } from './comparison';

export type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;
export type ComparedBoard = { board: MarketBoard; capturedAt: string };

export async function boardOfDay(invoke: Invoke, day: string): Promise<ComparedBoard> {
  const rows = parseSnapshotList('list_energy_snapshots', await invoke('list_energy_snapshots'));
  const saved = rows.find((row) => !row.archived && row.boardDay === day);
  const [command, args] = saved ? ['open_energy_snapshot', { id: saved.id }] : ['request_energy_day', { date: day }];
  const workspace = checkCaptureWorkspace(await invoke(command, args), `The reply of ${command}`);
  const board = workspace.snapshot.marketBoard;
  if (!board || board.day !== day) throw new Error(noBoardText);
  return { board, capturedAt: workspace.snapshot.capturedAt };
}
