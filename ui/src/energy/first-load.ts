// The start's first load, sent as soon as this module runs: the entry imports it before the page's
// views, whose modules take a few hundred milliseconds to evaluate, so the back end opens the capture
// meanwhile.
import { startFirstLoad } from './load-workspace';

startFirstLoad();
