// The board's layers tool: the tile colour, a "Layers" menu and the same switches as check boxes.
// Hovering or focusing a control previews it on the board; touch does not preview.
import { Menu } from '@base-ui/react/menu';
import { Check, Layers } from 'lucide-react';
import type { PointerEvent } from 'react';
import { useFocusClosing } from '../lib/use-focus-closing';
import { colourOptions, layerGroups, layers, type Channels, type ColourKey, type LayerKey } from './channels';

type Props = {
  channels: Channels;
  onChange: (channels: Channels) => void;
  onPreview: (key: ColourKey | LayerKey | null) => void;
};

function previewHandlers(key: ColourKey | LayerKey, onPreview: Props['onPreview']) {
  return {
    onPointerEnter: (event: PointerEvent) => {
      if (event.pointerType !== 'touch') onPreview(key);
    },
    onPointerLeave: () => onPreview(null),
    onFocus: () => onPreview(key),
    onBlur: () => onPreview(null),
  };
}

export function BoardLayers({ channels, onChange, onPreview }: Props) {
  const toggle = (key: LayerKey, on: boolean) => onChange({ ...channels, [key]: on });
  const menu = useFocusClosing((open) => !open && onPreview(null));
  return (
    <div className="board-layers">
      <div className="board-colour" role="radiogroup" aria-label="Tile colour">
        <span className="bar-label">Tile colour</span>
        {colourOptions.map((option) => (
          <button
            key={option.key}
            type="button"
            role="radio"
            aria-checked={channels.colour === option.key}
            className={`bar-button${channels.colour === option.key ? ' is-active' : ''}`}
            title={`${option.label} · ${option.hint}`}
            onClick={() => onChange({ ...channels, colour: option.key })}
            {...previewHandlers(option.key, onPreview)}
          >
            {option.label}
          </button>
        ))}
      </div>
      <Menu.Root open={menu.open} onOpenChange={menu.setOpen}>
        <Menu.Trigger
          className="bar-button"
          aria-label="Board layers"
          title={menu.tooltip('Board layers')}
          {...menu.part}
        >
          <Layers size={13} aria-hidden="true" />
          <span className="bar-label">Layers</span>
        </Menu.Trigger>
        <Menu.Portal>
          <Menu.Positioner className="menu-positioner" sideOffset={6}>
            <Menu.Popup className="menu-popup" {...menu.part}>
              {layerGroups.map(({ group, label }) => (
                <Menu.Group key={group}>
                  <Menu.GroupLabel className="menu-group-label">{label}</Menu.GroupLabel>
                  {layers
                    .filter((layer) => layer.group === group)
                    .map((layer) => (
                      <Menu.CheckboxItem
                        key={layer.key}
                        className="menu-item"
                        checked={channels[layer.key]}
                        onCheckedChange={(on) => toggle(layer.key, on)}
                        closeOnClick={false}
                        title={layer.hint}
                        {...previewHandlers(layer.key, onPreview)}
                      >
                        <span className="menu-indicator">
                          <Menu.CheckboxItemIndicator>
                            <Check size={13} aria-hidden="true" />
                          </Menu.CheckboxItemIndicator>
                        </span>
                        {layer.label}
                      </Menu.CheckboxItem>
                    ))}
                </Menu.Group>
              ))}
            </Menu.Popup>
          </Menu.Positioner>
        </Menu.Portal>
      </Menu.Root>
      {layerGroups.map(({ group, label }) => (
        <fieldset key={group} className="board-switches">
          <legend className="bar-label">{label}</legend>
          {layers
            .filter((layer) => layer.group === group)
            .map((layer) => (
              <label key={layer.key} title={layer.hint} {...previewHandlers(layer.key, onPreview)}>
                <input
                  type="checkbox"
                  checked={channels[layer.key]}
                  onChange={(event) => toggle(layer.key, event.target.checked)}
                />
                {layer.label}
              </label>
            ))}
        </fieldset>
      ))}
    </div>
  );
}
