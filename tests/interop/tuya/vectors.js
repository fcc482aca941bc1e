// Prints the fixed test vectors of the protocol tests, made by tuyapi's own codec:
//   node tests/interop/tuya/vectors.js
'use strict';
const {MessageParser, CommandType} = require('tuyapi/lib/message-parser');
const Cipher = require('tuyapi/lib/cipher');

const KEY = '0123456789abcdef';
const TEXT = '{"1":true}';
// 3.5 takes its nonce from the clock: held still, the frames come out the same every time.
Date.now = () => 1700000000000;

const out = [];
const frame = (what, version, options) => {
  const parser = new MessageParser({key: KEY, version});
  out.push([what, parser.encode(options).toString('hex')]);
};
const retcode = text => Buffer.concat([Buffer.alloc(4), Buffer.from(text)]);

frame('3.1 query', 3.1, {data: TEXT, commandByte: CommandType.DP_QUERY, sequenceN: 1});
frame('3.1 control', 3.1, {data: TEXT, encrypted: true, commandByte: CommandType.CONTROL, sequenceN: 2});
frame('3.3 query', 3.3, {data: TEXT, commandByte: CommandType.DP_QUERY, sequenceN: 3});
frame('3.3 control', 3.3, {data: TEXT, commandByte: CommandType.CONTROL, sequenceN: 4});
frame('3.4 query', 3.4, {data: TEXT, commandByte: CommandType.DP_QUERY_NEW, sequenceN: 5});
frame('3.4 control', 3.4, {data: TEXT, commandByte: CommandType.CONTROL_NEW, sequenceN: 6});
frame('3.5 query', 3.5, {data: TEXT, commandByte: CommandType.DP_QUERY_NEW, sequenceN: 7});
frame('3.5 control', 3.5, {data: TEXT, commandByte: CommandType.CONTROL_NEW, sequenceN: 8});
// What devices send: a status with and without the return code ahead of it.
frame('3.1 status, return code', 3.1, {data: retcode(TEXT), commandByte: CommandType.DP_QUERY, sequenceN: 9});
frame('3.1 status, none', 3.1, {data: '{"devId":"bf01","dps":{"1":true}}', commandByte: CommandType.DP_QUERY, sequenceN: 10});
frame('3.5 status, return code', 3.5, {data: retcode(TEXT), commandByte: CommandType.DP_QUERY_NEW, sequenceN: 11});

const a = Buffer.from([...Array(16).keys()]);
const b = Buffer.from([...Array(16).keys()].map(i => 100 + i));
const mixed = Buffer.from(a.map((x, i) => x ^ b[i]));
out.push(['3.4 session key', new Cipher({key: KEY, version: '3.4'})._encrypt34({data: mixed}).toString('hex')]);
out.push(['3.5 session key', new Cipher({key: KEY, version: '3.5'})._encrypt35({data: mixed, iv: a}).toString('hex')]);

for (const [what, hex] of out) console.log(`${what}\n  ${hex}`);
