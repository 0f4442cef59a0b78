// A link to an outside address: it opens in a new browser context without referrer, and in the desktop
// program through the shell; a failure to open is shown next to the link.
import { useState, type MouseEvent, type ReactNode } from 'react';
import { errorText } from '../lib/errors';
import { openUrl } from '../lib/open-url';

type Props = { href: string; label: string; children?: ReactNode; title?: string; className?: string };

export function ExternalLink({ href, label, children, title, className }: Props) {
  const [failure, setFailure] = useState('');
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    if (window.__AMPORA_DESKTOP__ !== true) return;
    event.preventDefault();
    setFailure('');
    openUrl(href).catch((error: unknown) => setFailure(errorText(error)));
  };
  return (
    <>
      <a
        href={href}
        target="_blank"
        rel="noopener noreferrer"
        title={title ?? `Open ${label}`}
        className={className}
        onClick={open}
      >
        {children ?? label}
      </a>
      {failure && (
        <span className="link-failure" role="alert">
          {failure}
        </span>
      )}
    </>
  );
}
