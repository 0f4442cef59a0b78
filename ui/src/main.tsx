// The main page's script: it asks for the start's capture before anything else, then loads the
// workspace's modules, which take that reply on. The page's styles load with it, so the first paint
// is styled.
import { askFirstCapture } from './energy/first-request';
import './styles/fonts.css';
import './styles/theme.css';
import './styles/workspace.css';
import './styles/controls.css';
import './styles/notes.css';
import './styles/energy.css';
import './styles/library-views.css';

askFirstCapture();
void import('./workspace/mount');
