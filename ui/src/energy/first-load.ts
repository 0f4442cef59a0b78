// The start's first load, taken on as soon as this module runs: the workspace's modules import it
// before the page's views, whose modules take a few hundred milliseconds to evaluate, so the list is
// asked for as soon as the capture has answered.
import { startFirstLoad } from './load-workspace';

startFirstLoad();
