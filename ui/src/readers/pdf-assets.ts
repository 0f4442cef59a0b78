// pdf.js's character maps, standard fonts and image-decoder modules, packed as hashed page assets and
// handed to pdf.js by file name, so the reader needs nothing outside the program.
const urls = import.meta.glob(
  [
    '../../node_modules/pdfjs-dist/cmaps/*.bcmap',
    '../../node_modules/pdfjs-dist/standard_fonts/*.{pfb,ttf}',
    '../../node_modules/pdfjs-dist/wasm/*.wasm',
  ],
  {
    query: '?url',
    import: 'default',
    eager: true,
  },
) as Record<string, string>;

const byName = new Map(Object.entries(urls).map(([path, url]) => [path.slice(path.lastIndexOf('/') + 1), url]));

export function assetUrl(name: string): string | undefined {
  return byName.get(name);
}

export async function fetchPdfAsset(name: string): Promise<Uint8Array> {
  const url = byName.get(name);
  if (!url) throw new Error('Missing PDF asset');
  let response: Response;
  try {
    response = await fetch(url);
  } catch {
    throw new Error('Could not read PDF asset');
  }
  if (!response.ok) throw new Error('Could not read PDF asset');
  return new Uint8Array(await response.arrayBuffer());
}

// Stands in for pdf.js's own fetcher of binary data: the base URLs it is given are ignored.
export class PdfAssetFactory {
  fetch({ filename }: { kind: string; filename: string }): Promise<Uint8Array> {
    return fetchPdfAsset(filename);
  }
}
