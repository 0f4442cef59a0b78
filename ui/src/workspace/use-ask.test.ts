// @vitest-environment jsdom
import { createElement } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount } from '../test-support/dom';
import { overLimitSentence, useAsk } from './use-ask';

type Asked = ReturnType<typeof useAsk>;

function harness() {
  const calls = { startChat: vi.fn(), showPane: vi.fn(), setOpenChat: vi.fn(), setError: vi.fn() };
  const agent = { current: { startChat: calls.startChat, startWorkflow: vi.fn() } };
  let asked: Asked | undefined;
  function Probe() {
    asked = useAsk({
      projectId: 'disk-project-1',
      agent,
      setOpenChat: calls.setOpenChat,
      showPane: calls.showPane,
      setError: calls.setError,
    });
    return null;
  }
  mount(createElement(Probe));
  return { calls, ask: () => asked! };
}

describe('asking the agent about something', () => {
  it('shows the Agent pane with the composer focused, and past eight attachments also says why', () => {
    sessionStorage.clear();
    const { calls, ask } = harness();
    for (let index = 0; index < 8; index += 1) expect(ask().askAbout(`disk-item-${index}`, 'Compare these.')).toBe('');
    expect(calls.showPane).toHaveBeenCalledTimes(8);

    ask().askAboutSomething('disk-item-9', 'And this one.');
    expect(calls.setError).toHaveBeenCalledWith(overLimitSentence);
    expect(calls.showPane).toHaveBeenCalledTimes(9);
    expect(calls.showPane).toHaveBeenLastCalledWith('chat');
    expect(calls.startChat).toHaveBeenCalledTimes(9);
    expect(calls.setOpenChat).toHaveBeenLastCalledWith('');
  });
});
