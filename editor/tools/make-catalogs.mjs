// Builds the page's two reference catalogues from published data:
//   font-catalog.json  the Google Fonts families (google-font-metadata's
//                      copy of the Google Fonts developer API listing)
//   features.json      the web platform features of the W3C WebDX
//                      "web-features" list, with their Baseline status
// Run from the editor folder with the unpacked npm packages:
//   npm pack google-font-metadata@6.0.8 web-features@3.42.0
//   mkdir gf wf && tar xzf google-font-metadata-6.0.8.tgz -C gf && tar xzf web-features-3.42.0.tgz -C wf
//   node tools/make-catalogs.mjs gf/package wf/package
// The output is checked in; the page never reaches the network for it.

import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [fontsPackage, featuresPackage] = process.argv.slice(2);
if (!fontsPackage || !featuresPackage) {
  console.error('usage: node tools/make-catalogs.mjs GOOGLE_FONT_METADATA_DIR WEB_FEATURES_DIR');
  process.exit(2);
}

const json = (path) => JSON.parse(readFileSync(path, 'utf8'));
const version = (dir) => json(join(dir, 'package.json')).version;

const listing = json(join(fontsPackage, 'data', 'api-response.json'));
const families = listing
  .filter((f) => typeof f.family === 'string' && f.family)
  .map((f) => ({ family: f.family, category: f.category, variants: f.variants }))
  .sort((a, b) => (a.family < b.family ? -1 : a.family > b.family ? 1 : 0));
writeFileSync('font-catalog.json', `${JSON.stringify({
  source: `Google Fonts developer API listing, from google-font-metadata ${version(fontsPackage)}`,
  families,
})}\n`);

const data = json(join(featuresPackage, 'data.json'));
const features = Object.entries(data.features)
  .filter(([, f]) => f.kind === 'feature')
  .map(([id, f]) => ({
    id,
    name: f.name,
    group: f.group?.[0] ?? null,
    baseline: f.status?.baseline ?? false,
    since: f.status?.baseline_low_date ?? null,
  }))
  .sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
writeFileSync('features.json', `${JSON.stringify(features)}\n`);

console.log(`${families.length} font families, ${features.length} web features (web-features ${version(featuresPackage)})`);
