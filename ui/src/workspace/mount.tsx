// The workspace's modules, loaded by the page's script: the start's first load is taken on at once
// (its module is evaluated first), then the theme, the fonts and the workspace root are mounted in
// strict mode.
import '../energy/first-load';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { WorkspaceRoot } from './WorkspaceRoot';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <WorkspaceRoot />
  </StrictMode>,
);
