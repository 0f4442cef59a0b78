// Which sources a deliverable says it used: the "Ampora-Sources" header of a chart or an HTML file,
// kept only where it names the turn's inputs that are still sources of the project.

const chartHeader = /^[ \t]*\/\/[ \t]*ampora-sources/i;
const htmlHeader = /^<!--\s*ampora-sources/i;
const doctype = /^<!doctype html>/i;

function listed(text: string | null, inputs: readonly string[], projectSources: ReadonlySet<string>): string[] {
  if (text === null) return [];
  const marker = /ampora-sources:/i.exec(text);
  if (!marker) return [];
  let value: unknown;
  try {
    value = JSON.parse(text.slice(marker.index + marker[0].length));
  } catch {
    return [];
  }
  if (
    !Array.isArray(value) ||
    !value.every((id): id is string => typeof id === 'string' && inputs.includes(id) && projectSources.has(id))
  )
    return [];
  return [...new Set(value)];
}

// The header's text (the chart comment's line, or the HTML comment up to its end), or null without one.
function headerText(body: string, format: string): string | null {
  const rest = body.replace(/^\s+/, '');
  if (format === 'Visualization') {
    if (!chartHeader.test(rest)) return null;
    return rest.split('\n', 1)[0].replace(/^[ \t]*\/\/[ \t]*/, '');
  }
  if (format.toLowerCase() === 'html') {
    const afterDoctype = rest.replace(doctype, '').replace(/^\s+/, '');
    if (!htmlHeader.test(afterDoctype)) return null;
    const end = afterDoctype.indexOf('-->');
    return afterDoctype.slice('<!--'.length, end < 0 ? undefined : end).trim();
  }
  return null;
}

export function declaredSourceIds(
  body: string,
  format: string,
  inputs: readonly string[],
  projectSources: ReadonlySet<string>,
): string[] {
  const header = headerText(body, format);
  if (header === null) return inputs.length === 1 && projectSources.has(inputs[0]) ? [inputs[0]] : [];
  return listed(header, inputs, projectSources);
}
