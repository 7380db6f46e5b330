// Runs the note-transcription graph with TensorFlow.js's pure-JavaScript CPU backend.
// Usage: node run-reference.js <tfjs install folder> <model folder> <windows.f32> <out folder>
// windows.f32 holds whole windows of 43,844 little-endian float32 samples; the outputs
// "Identity", "Identity_1" and "Identity_2" are written as raw float32 files of those names.
'use strict';
const fs = require('fs');
const path = require('path');

const [tfjsDir, modelDir, inputFile, outDir] = process.argv.slice(2);
const tf = require(path.join(tfjsDir, 'node_modules', '@tensorflow', 'tfjs'));

function floatsOf(buffer) {
  const copy = new ArrayBuffer(buffer.length);
  new Uint8Array(copy).set(buffer);
  return new Float32Array(copy);
}

async function main() {
  await tf.setBackend('cpu');
  const json = JSON.parse(fs.readFileSync(path.join(modelDir, 'model.json'), 'utf8'));
  const group = json.weightsManifest[0];
  const shards = group.paths.map((p) => fs.readFileSync(path.join(modelDir, p)));
  const weights = Buffer.concat(shards);
  const weightData = weights.buffer.slice(weights.byteOffset, weights.byteOffset + weights.length);
  const model = await tf.loadGraphModel(
      tf.io.fromMemory({modelTopology: json.modelTopology, weightSpecs: group.weights, weightData}));
  const samples = floatsOf(fs.readFileSync(inputFile));
  const windowSamples = 43844;
  if (samples.length === 0 || samples.length % windowSamples !== 0) {
    throw new Error('the input is not whole windows');
  }
  const input = tf.tensor3d(samples, [samples.length / windowSamples, windowSamples, 1]);
  const names = ['Identity', 'Identity_1', 'Identity_2'];
  const outputs = model.execute(input, names);
  for (let i = 0; i < names.length; ++i) {
    const values = outputs[i].dataSync();
    fs.writeFileSync(path.join(outDir, names[i] + '.f32'),
                     Buffer.from(values.buffer, values.byteOffset, values.byteLength));
  }
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : String(error));
  process.exit(1);
});
