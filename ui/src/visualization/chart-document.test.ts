import { describe, expect, it } from 'vitest';
import { chartPolicyDirectives, innerDocument, newNonce, outerDocument, scriptText } from './chart-document';

describe('chart documents', () => {
  it('makes 32 hex digit nonces', () => {
    expect(newNonce()).toMatch(/^[0-9a-f]{32}$/);
    expect(newNonce()).not.toBe(newNonce());
  });

  it('writes the policy exactly', () => {
    expect(chartPolicyDirectives('ab').join('; ')).toBe(
      "default-src 'none'; script-src 'nonce-ab'; style-src 'unsafe-inline'; img-src data:; font-src data:; connect-src 'none'; frame-src 'none'; worker-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'",
    );
  });

  it('keeps embedded texts from ending their script', () => {
    expect(scriptText('</script><!--')).toBe('"\\u003c/script>\\u003c!--"');
    const inner = innerDocument('n', 'var a="</SCRIPT>";', 'root.append("</script>")', '{"day":"2026-01-01"}');
    expect(inner.match(/<\/script>/gi)?.length).toBe(2);
    expect(inner).toContain('var a="<\\/SCRIPT>";');
    const outer = outerDocument('n', inner);
    expect(outer.match(/<\/script>/gi)?.length).toBe(1);
    expect(outer).toContain('<iframe title="Interactive chart" sandbox="allow-scripts" referrerpolicy="no-referrer">');
  });
});
