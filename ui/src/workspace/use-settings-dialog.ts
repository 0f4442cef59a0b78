// The Settings dialog of the main window: loaded at its first opening, on the section last chosen; the
// Agent pane's "settings" link opens it on the Agent section.
import { useCallback, useEffect, useState } from 'react';
import { windowEvents } from '../registers/window-events';
import type { SettingsSection } from '../settings/SettingsDialog';

export function useSettingsDialog() {
  const [open, setOpen] = useState(false);
  const [used, setUsed] = useState(false);
  const [section, setSection] = useState<SettingsSection>('general');
  const openSettings = useCallback(() => {
    setUsed(true);
    setOpen(true);
  }, []);
  useEffect(() => {
    const openAgentSettings = () => {
      setSection('agent');
      openSettings();
    };
    window.addEventListener(windowEvents.agentSettings, openAgentSettings);
    return () => window.removeEventListener(windowEvents.agentSettings, openAgentSettings);
  }, [openSettings]);
  return { open, setOpen, used, section, setSection, openSettings };
}
