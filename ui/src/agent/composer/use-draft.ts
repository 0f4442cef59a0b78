// A draft's text and options, kept in step with every composer of the page through the draft event.
import { useCallback, useEffect, useState } from 'react';
import { windowEvents } from '../../registers/window-events';
import { readDraftText, readOptions, writeDraftText, writeOptions, type DraftOptions } from './drafts';

export function useDraft(key: string) {
  const [text, setText] = useState(() => readDraftText(key));
  const [options, setOptions] = useState<DraftOptions>(() => readOptions(key));
  useEffect(() => {
    const reload = () => {
      setText(readDraftText(key));
      setOptions(readOptions(key));
    };
    reload();
    window.addEventListener(windowEvents.chatDraftUpdated, reload);
    return () => window.removeEventListener(windowEvents.chatDraftUpdated, reload);
  }, [key]);
  const changeText = useCallback((next: string) => writeDraftText(key, next), [key]);
  const changeOptions = useCallback((change: Parameters<typeof writeOptions>[1]) => writeOptions(key, change), [key]);
  return { text, options, changeText, changeOptions };
}
