// The folder-order rule refuses an import up the declared order, an undeclared folder and the loose
// files of src/, and lets downward and same-folder imports, packages and tests through.
import { RuleTester } from 'eslint';
import { describe, it } from 'vitest';
import { folderOrder } from './folder-order.js';

RuleTester.describe = describe;
RuleTester.it = it;
RuleTester.itOnly = it.only;

const root = '/page/src';
const options = [{ root, order: ['bridge', 'energy', 'workspace'] }];
const at = (file, code) => ({ filename: `${root}/${file}`, code, options });
const refused = (file, code, messageId) => ({ ...at(file, code), errors: [{ messageId }] });

new RuleTester().run('folder-order', folderOrder, {
  valid: [
    at('workspace/Root.ts', "import { snapshot } from '../energy/schema';"),
    at('energy/controller/use.ts', "import { listen } from '../../bridge/bridge';"),
    at('energy/schema.ts', "import { z } from 'zod';\nimport { days } from './days';"),
    at('energy/schema.ts', "export * from '../bridge/bridge';"),
    at('main.ts', "import { Root } from './workspace/Root';"),
    at('../e2e/harness.ts', "import { Root } from '../src/workspace/Root';"),
  ],
  invalid: [
    refused('energy/schema.ts', "import { views } from '../workspace/views';", 'upward'),
    refused('bridge/bridge.ts', "export { views } from '../workspace/views';", 'upward'),
    refused('energy/load.ts', "const views = import('../workspace/views');", 'upward'),
    refused('energy/load.ts', "import { start } from '../main';", 'loose'),
    refused('energy/load.ts', "import { gadget } from '../gadgets/gadget';", 'undeclared'),
    refused('gadgets/gadget.ts', "import { snapshot } from '../energy/schema';", 'undeclared'),
  ],
});
