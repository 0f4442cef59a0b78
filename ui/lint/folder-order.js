// The page's folders stand in layers, listed from the bottom up: a file may import from its own folder
// and the folders listed before it, never from one listed after it nor from the loose files of src/
// (the entry points, above every folder). A folder that is not listed is refused, so a new one is placed.
import path from 'node:path';

// The folder of src/ that `file` (absolute) stands in, '' for a loose file of src/, null outside src/.
function folderOf(root, file) {
  const relative = path.relative(root, file);
  if (relative.startsWith('..') || path.isAbsolute(relative)) return null;
  const parts = relative.split(path.sep);
  return parts.length > 1 ? parts[0] : '';
}

export const folderOrder = {
  meta: {
    type: 'problem',
    docs: { description: 'Refuses an import that reaches up the declared order of the folders of src/' },
    schema: [
      {
        type: 'object',
        properties: {
          root: { type: 'string' },
          order: { type: 'array', items: { type: 'string' } },
        },
        required: ['root', 'order'],
        additionalProperties: false,
      },
    ],
    messages: {
      upward:
        'src/{{own}}/ stands below src/{{target}}/, so it may not import "{{source}}" (folder order in eslint.config.js).',
      loose: 'src/{{own}}/ may not import the loose file "{{source}}" of src/, which stands above every folder.',
      undeclared: 'src/{{folder}}/ is not in the folder order of eslint.config.js: place it there.',
    },
  },
  create(context) {
    const { root, order } = context.options[0];
    const own = folderOf(root, context.filename);
    if (own === null || own === '') return {};
    const ownRank = order.indexOf(own);
    if (ownRank === -1)
      return { Program: (node) => context.report({ node, messageId: 'undeclared', data: { folder: own } }) };
    const check = (node, source) => {
      if (typeof source !== 'string' || !source.startsWith('.')) return;
      const target = folderOf(root, path.resolve(path.dirname(context.filename), source));
      if (target === null || target === own) return;
      if (target === '') {
        context.report({ node, messageId: 'loose', data: { own, source } });
        return;
      }
      const targetRank = order.indexOf(target);
      if (targetRank === -1) context.report({ node, messageId: 'undeclared', data: { folder: target } });
      else if (targetRank > ownRank) context.report({ node, messageId: 'upward', data: { own, target, source } });
    };
    return {
      ImportDeclaration: (node) => check(node.source, node.source.value),
      ExportNamedDeclaration: (node) => node.source && check(node.source, node.source.value),
      ExportAllDeclaration: (node) => check(node.source, node.source.value),
      ImportExpression: (node) => node.source.type === 'Literal' && check(node.source, node.source.value),
    };
  },
};
