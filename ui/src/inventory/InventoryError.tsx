// The inventory's load failure as the back end wrote it, with Retry.
export function InventoryError({ error, retry }: { error: string; retry: () => void }) {
  if (!error) return null;
  return (
    <div className="inventory-error ev-toolbar" role="alert">
      <span>{error}</span>{' '}
      <button type="button" className="bar-button" onClick={retry}>
        Retry
      </button>
    </div>
  );
}
