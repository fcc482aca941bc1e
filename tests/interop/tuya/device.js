// A Tuya device on 127.0.0.1 for the interoperability tests, made of independent code only: at
// protocol 3.1 the @tuyapi/stub emulator, at 3.3, 3.4 and 3.5 (which it does not speak) a device
// built on tuyapi's own message codec and cipher.
//   node device.js VERSION KEY DEVICE_ID STATE_JSON
// Prints "port N" once it listens and "state {...}" after every change of its data points.
'use strict';
const crypto = require('crypto');
const net = require('net');

const [version, key, id, stateText] = process.argv.slice(2);
const state = JSON.parse(stateText);
const say = line => process.stdout.write(line + '\n');
const report = () => say('state ' + JSON.stringify(state));

process.on('uncaughtException', error => {
  say('error ' + error.message);
  process.exit(1);
});
// A test that forgets it does not leave it behind.
setTimeout(() => process.exit(0), 120000);

const listen = server => server.listen(0, '127.0.0.1', () => say('port ' + server.address().port));

if (version === '3.1') {
  const TuyaStub = require('@tuyapi/stub');
  const stub = new TuyaStub({id, key, state});
  const set = stub.setProperty.bind(stub);
  stub.setProperty = (property, value) => {
    const result = set(property, value);
    report();
    return result;
  };
  // Its own server, bound to loopback only; the stub answers what comes in.
  stub.server = net.createServer(socket => {
    stub.socket = socket;
    socket.on('data', data => stub._handleRequest(data));
    socket.on('error', () => {});
  });
  listen(stub.server);
} else {
  const {MessageParser, CommandType} = require('tuyapi/lib/message-parser');

  // The whole frame's length from its header, or 0 before the header is in.
  const frameLength = b => {
    if (b.length >= 16 && b.readUInt32BE(0) === 0x000055AA) return 16 + b.readUInt32BE(12);
    if (b.length >= 18 && b.readUInt32BE(0) === 0x00006699) return 18 + b.readUInt32BE(14) + 4;
    if (b.length >= 4 && b.readUInt32BE(0) !== 0x000055AA && b.readUInt32BE(0) !== 0x00006699) {
      throw new Error('no frame prefix');
    }
    return 0;
  };

  // The codec reads 3.5 only as a client does (a return code first); a client's frame carries
  // none, so the device opens it itself: header, nonce, cipher text and tag as the codec cut them.
  const open35 = (sealed, sessionKey) => {
    const decipher = crypto.createDecipheriv('aes-128-gcm', sessionKey, sealed.subarray(14, 26));
    decipher.setAAD(sealed.subarray(0, 14));
    decipher.setAuthTag(sealed.subarray(sealed.length - 16));
    let plain = Buffer.concat([decipher.update(sealed.subarray(26, sealed.length - 16)), decipher.final()]);
    if (plain.indexOf('3.5') === 0) plain = plain.subarray(15);
    try {
      const parsed = JSON.parse(plain.toString());
      return 'data' in parsed ? parsed.data : parsed;
    } catch (_) {
      return plain;
    }
  };

  const server = net.createServer(socket => {
    const parser = new MessageParser({key, version});
    let inbox = Buffer.alloc(0);
    let localNonce;
    let remoteNonce;
    const send = options => socket.write(parser.encode(options));

    const handle = frame => {
      let packet;
      if (version === '3.5') {
        packet = parser.parsePacket(frame);
        packet.payload = open35(packet.payload, parser.cipher.getKey());
      } else {
        [packet] = parser.parse(frame);
      }
      const {commandByte, sequenceN, payload} = packet;
      switch (commandByte) {
        case CommandType.SESS_KEY_NEG_START:
          localNonce = Buffer.from(payload);
          remoteNonce = parser.cipher.random();
          send({data: Buffer.concat([remoteNonce, parser.cipher.hmac(localNonce)]),
            commandByte: CommandType.SESS_KEY_NEG_RES, sequenceN});
          break;
        case CommandType.SESS_KEY_NEG_FINISH: {
          if (!Buffer.from(payload).equals(parser.cipher.hmac(remoteNonce))) throw new Error('bad session key proof');
          const mixed = Buffer.from(localNonce.map((x, i) => x ^ remoteNonce[i]));
          const sessionKey = version === '3.4'
            ? parser.cipher._encrypt34({data: mixed})
            : parser.cipher._encrypt35({data: mixed, iv: localNonce});
          parser.cipher.setSessionKey(sessionKey);
          break;
        }
        case CommandType.DP_QUERY:
        case CommandType.DP_QUERY_NEW: {
          const status = version === '3.3'
            ? {devId: id, dps: state}
            : {protocol: 4, t: Math.floor(Date.now() / 1000), data: {dps: state}};
          let data = Buffer.from(JSON.stringify(status));
          // 3.5 devices put a return code ahead of the status, inside the cipher.
          if (version === '3.5') data = Buffer.concat([Buffer.alloc(4), data]);
          send({data, commandByte, sequenceN});
          break;
        }
        case CommandType.CONTROL:
        case CommandType.CONTROL_NEW: {
          const dps = payload && payload.dps;
          if (typeof dps !== 'object') throw new Error('a control without data points');
          Object.assign(state, dps);
          report();
          // The change is pushed before the acknowledgement: a client must not take it for one.
          send({data: {dps}, commandByte: CommandType.STATUS, sequenceN: 0});
          send({data: '', commandByte, sequenceN});
          break;
        }
        case CommandType.HEART_BEAT:
          send({data: '', commandByte, sequenceN});
          break;
        default:
          break;
      }
    };

    socket.on('data', chunk => {
      inbox = Buffer.concat([inbox, chunk]);
      for (let n = frameLength(inbox); n > 0 && inbox.length >= n; n = frameLength(inbox)) {
        const frame = inbox.subarray(0, n);
        inbox = inbox.subarray(n);
        handle(frame);
      }
    });
    socket.on('error', () => {});
  });
  listen(server);
}
