// Checks one GLB file with the Khronos glTF validator.
// Usage: node validate_glb.mjs <node_modules folder> <file.glb>
// Prints every error (and the warnings, for information) and exits with 1 when there is an error.
import { readFile } from 'node:fs/promises';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [nodeModules, glbPath] = process.argv.slice(2);
if (!nodeModules || !glbPath) {
    console.error('usage: node validate_glb.mjs <node_modules folder> <file.glb>');
    process.exit(2);
}

const validator = await import(pathToFileURL(join(nodeModules, 'gltf-validator', 'module.mjs')).href);
const bytes = await readFile(glbPath);
const report = await validator.validateBytes(new Uint8Array(bytes), {
    uri: basename(glbPath),
    maxIssues: 100,
    externalResourceFunction: () => Promise.reject(new Error('external resources are not expected')),
});

for (const message of report.issues.messages) {
    const severity = ['error', 'warning', 'info', 'hint'][message.severity] ?? String(message.severity);
    if (message.severity <= 1) {
        console.log(`${severity} ${message.code} ${message.pointer ?? ''}: ${message.message}`);
    }
}
console.log(`errors: ${report.issues.numErrors}, warnings: ${report.issues.numWarnings}`);
process.exit(report.issues.numErrors > 0 ? 1 : 0);
