// @vitest-environment jsdom
import { createElement } from 'react';
import { describe, expect, it } from 'vitest';
import { mount } from '../../test-support/dom';
import type { ChatItem } from '../turns/turn-runner';
import { ChatHistory } from './ChatHistory';

const chat = { id: 'c1', kind: 'chat', project: 'p', title: 'Prices in May' } as ChatItem;

describe('chat history', () => {
  // Before the library arrives no chat is known, saved or not.
  it.each([
    [null, 'ChatsLoading chats…'],
    [[], 'ChatsNo saved chats.'],
    [[chat], 'ChatsPrices in May'],
  ])('with chats %j reads "%s"', (chats, text) => {
    expect(mount(createElement(ChatHistory, { chats, onChoose: () => {} })).textContent).toBe(text);
  });
});
