// A note's outside link: the shell opens it; a failure shows beside the link.
import { useState, type MouseEvent, type ReactNode } from 'react';
import { errorText } from '../lib/errors';
import { openUrl } from '../lib/open-url';

export function NoteLink({ href, children }: { href: string; children?: ReactNode }) {
  const [failure, setFailure] = useState('');
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    setFailure('');
    openUrl(href).catch((error: unknown) => setFailure(errorText(error)));
  };
  return (
    <>
      <a href={href} rel="noreferrer noopener" referrerPolicy="no-referrer" onClick={open}>
        {children}
      </a>
      {failure ? (
        <span className="note-link-error" role="alert">
          {' '}
          {failure}
        </span>
      ) : null}
    </>
  );
}
