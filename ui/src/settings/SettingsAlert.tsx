// A section's failure line, shown only when there is a text.
export function SettingsAlert({ text }: { text: string }) {
  return text ? (
    <p className="settings-alert" role="alert">
      {text}
    </p>
  ) : null;
}
