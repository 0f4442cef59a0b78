// A labelled select of fixed choices, as the settings sections use it.
import { Select } from '@base-ui/react/select';
import { Check, ChevronDown } from 'lucide-react';

type Props<T extends string | number> = {
  label: string;
  value: T;
  items: readonly { value: T; label: string }[];
  disabled: boolean;
  onChange: (value: T) => void;
};

export function SettingsSelect<T extends string | number>({ label, value, items, disabled, onChange }: Props<T>) {
  return (
    <Select.Root
      items={items}
      value={value}
      disabled={disabled}
      onValueChange={(next) => next !== null && onChange(next as T)}
    >
      <Select.Trigger className="bar-button settings-select" aria-label={label}>
        <Select.Value />
        <Select.Icon>
          <ChevronDown size={13} aria-hidden="true" />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Positioner className="menu-positioner" alignItemWithTrigger={false} sideOffset={4}>
          <Select.Popup className="menu-popup settings-select-popup">
            <Select.List>
              {items.map((item) => (
                <Select.Item key={item.value} value={item.value} className="menu-item">
                  <Select.ItemIndicator className="menu-indicator">
                    <Check size={13} aria-hidden="true" />
                  </Select.ItemIndicator>
                  <Select.ItemText>{item.label}</Select.ItemText>
                </Select.Item>
              ))}
            </Select.List>
          </Select.Popup>
        </Select.Positioner>
      </Select.Portal>
    </Select.Root>
  );
}
