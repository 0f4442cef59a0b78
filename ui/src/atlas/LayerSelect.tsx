// The canvas's energy layer select: the layer's title in the list, its short name when closed.
import { energyLayers } from '../canvas/layers';

export function LayerSelect({ layer, setLayer }: { layer: string; setLayer: (layer: string) => void }) {
  return (
    <label className="canvas-control">
      <span className="bar-label">Layer</span>
      <select aria-label="Energy layer" value={layer} onChange={(event) => setLayer(event.target.value)}>
        {energyLayers.map((entry) => (
          <option key={entry.key} value={entry.key} label={entry.key === layer ? entry.short : entry.title}>
            {entry.title}
          </option>
        ))}
      </select>
    </label>
  );
}
