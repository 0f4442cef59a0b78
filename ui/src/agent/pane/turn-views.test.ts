import { describe, expect, it } from 'vitest';
import { idleProgress } from '../turns/progress';
import { approvalSummary, approvalTitle } from './Approvals';
import { elapsedText, turnStatus } from './LiveTurnPanel';

const request = (changes: Record<string, unknown> = {}) => ({
  approvalId: 'a',
  tool: 'Edit',
  agent: 'Claude Code',
  input: {},
  tooLarge: false,
  ...changes,
});

describe('approval request lines', () => {
  it.each([
    [request({ target: '/p/Deliverables/a\\b\\report.html' }), 'report.html'],
    [request({ input: { file_path: 'Sources/prices.csv' } }), 'prices.csv'],
    [request({ input: { command: 'ls' } }), 'Edit'],
  ])('title %#', (entry, title) => {
    expect(approvalTitle(entry)).toBe(title);
  });

  it('counts waiting requests only when more than one waits', () => {
    expect(approvalSummary(request(), 1)).toBe('Claude Code requests permission for Edit.');
    expect(approvalSummary(request(), 2)).toBe('Claude Code requests permission for Edit. 2 requests pending.');
  });
});

describe('live turn status', () => {
  const step = (tool: string, status: 'running' | 'done') => ({ id: tool, tool, detail: '', status });
  it.each([
    [{ ...idleProgress, awaitingApproval: true, receiving: true }, 'Waiting for your approval'],
    [{ ...idleProgress, receiving: true }, 'Receiving reply'],
    [
      { ...idleProgress, steps: [step('Read', 'running'), step('Bash', 'running'), step('Grep', 'done')] },
      'Running Bash',
    ],
    [idleProgress, 'Waiting for Codex'],
  ])('%#', (progress, status) => {
    expect(turnStatus(progress, 'codex')).toBe(status);
  });

  it('writes minutes and two-digit seconds', () => {
    expect(elapsedText(65_400)).toBe('1:05');
    expect(elapsedText(-5)).toBe('0:00');
  });
});
