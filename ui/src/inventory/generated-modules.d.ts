// Modules the build makes (see generated-assets.ts): the addresses of hashed files.
declare module 'virtual:atlas-outlines' {
  const url: string;
  export default url;
}

declare module 'virtual:infrastructure-editions' {
  const urls: { main: string; offshoreWind: string; planning: string };
  export default urls;
}
