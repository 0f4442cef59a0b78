// The main page's script: the theme, the fonts and the workspace root, mounted in strict mode.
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
