// tuyapi's client against a device on 127.0.0.1: switches data point 1 on and off and reads the
// status after each.
//   node client.js VERSION KEY DEVICE_ID PORT
// Prints {"on": dps, "off": dps} and exits 0, or the error and exits 1.
'use strict';
const TuyAPI = require('tuyapi');

const [version, key, id, port] = process.argv.slice(2);
const device = new TuyAPI({id, key, ip: '127.0.0.1', port: Number(port), version, issueGetOnConnect: false});
device.on('error', () => {});
const fail = error => {
  process.stdout.write('error ' + String(error) + '\n');
  process.exit(1);
};
const timer = setTimeout(() => fail('timed out'), 20000);

(async () => {
  await device.connect();
  await device.set({dps: 1, set: true});
  const on = await device.get({schema: true});
  await device.set({dps: 1, set: false});
  const off = await device.get({schema: true});
  device.disconnect();
  clearTimeout(timer);
  process.stdout.write(JSON.stringify({on: on.dps, off: off.dps}) + '\n');
})().catch(fail);
