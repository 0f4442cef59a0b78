// The main page's script: the theme, the fonts and the workspace root, mounted in strict mode once the
// first load of the workspace is on its way (its module is evaluated first).
import './energy/first-load';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/fonts.css';
import './styles/theme.css';
import './styles/workspace.css';
import './styles/controls.css';
import './styles/notes.css';
import './styles/energy.css';
import './styles/library-views.css';
import { WorkspaceRoot } from './workspace/WorkspaceRoot';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <WorkspaceRoot />
  </StrictMode>,
);
