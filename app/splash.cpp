// The page the window shows while the server starts: one self-contained document (no script,
// no files, no network) so it appears at once.
#include "app/shell.h"

namespace vantorix_main {

const std::string SPLASH = R"SPLASH(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Vantorix</title>
<style>
html{height:100%;background:#02040a}
body{margin:0;height:100%;overflow:hidden;display:flex;flex-direction:column;align-items:center;justify-content:center;
background:radial-gradient(ellipse 60% 55% at 50% 44%,#0b2034 0%,#050b16 45%,#02040a 100%);
color:#e9fdff;font-family:"Segoe UI",sans-serif;opacity:1;transition:opacity .28s ease}
html.bye body{opacity:0}
svg{width:210px;height:210px;overflow:visible;animation:enter .7s cubic-bezier(.2,.8,.2,1) both}
svg *{transform-origin:100px 100px}
@keyframes enter{from{transform:scale(.6) rotate(-25deg);opacity:0}to{transform:none;opacity:1}}
.core{animation:pulse 2.2s ease-in-out infinite}
@keyframes pulse{0%,100%{transform:scale(.9);opacity:.65}50%{transform:scale(1.07);opacity:1}}
.cw26{animation:spin 26s linear infinite}.ccw9{animation:spin 9s linear infinite reverse}
.cw5{animation:spin 5.5s linear infinite}.cw3{animation:spin 3.2s linear infinite}
@keyframes spin{to{transform:rotate(360deg)}}
.draw{stroke-dasharray:100;stroke-dashoffset:100;animation:draw .8s ease forwards}
.m{animation-delay:.5s}.f{animation:draw .3s ease-out 1.05s forwards}
@keyframes draw{to{stroke-dashoffset:0}}
h1{font-size:34px;font-weight:800;letter-spacing:.42em;padding-left:.42em;color:#e9fdff;margin:26px 0 8px;
text-shadow:0 0 2px #fff,0 0 18px rgba(34,227,255,.8);animation:glow 2.4s ease-in-out infinite}
@keyframes glow{50%{opacity:.7}}
p{font-size:11px;letter-spacing:.5em;color:#ffb020;opacity:.85;margin:0}
p i{font-style:normal;display:inline-block;opacity:0}
p i:nth-child(1){animation:d1 1.2s step-end infinite}p i:nth-child(2){animation:d2 1.2s step-end infinite}
p i:nth-child(3){animation:d3 1.2s step-end infinite}
@keyframes d1{0%{opacity:0}25%,100%{opacity:1}}@keyframes d2{0%{opacity:0}50%,100%{opacity:1}}
@keyframes d3{0%{opacity:0}75%,100%{opacity:1}}
@media (prefers-reduced-motion:reduce){*{animation:none!important}.draw,.f{stroke-dashoffset:0}p i{opacity:1}}
</style></head><body>
<svg viewBox="0 0 200 200" aria-hidden="true">
<defs><radialGradient id="c"><stop offset="0" stop-color="#fff" stop-opacity=".95"/><stop offset=".35" stop-color="#7ff3ff" stop-opacity=".5"/><stop offset="1" stop-color="#22e3ff" stop-opacity="0"/></radialGradient>
<linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#f2feff"/><stop offset="1" stop-color="#22e3ff"/></linearGradient></defs>
<circle class="core" cx="100" cy="100" r="66" fill="url(#c)"/>
<circle class="cw26" cx="100" cy="100" r="93" fill="none" stroke="#22e3ff" stroke-opacity=".6" stroke-width="3.2" stroke-dasharray="1.6 7.1"/>
<circle class="ccw9" cx="100" cy="100" r="84" fill="none" stroke="#22e3ff" stroke-width="2.4" stroke-linecap="round" stroke-dasharray="150 26 38 26 118 170"/>
<circle class="cw5" cx="100" cy="100" r="76" fill="none" stroke="#ffb020" stroke-width="2.8" stroke-linecap="round" stroke-dasharray="62 416"/>
<g class="cw3"><circle cx="100" cy="7" r="3.2" fill="#fff"/><circle cx="100" cy="193" r="2.2" fill="#ffb020"/></g>
<g fill="none" stroke="#22e3ff" stroke-linejoin="round">
<path class="draw" pathLength="100" stroke-opacity=".08" stroke-width="13" d="M100 38L153.7 69V131L100 162L46.3 131V69Z"/>
<path class="draw" pathLength="100" stroke-opacity=".2" stroke-width="7" d="M100 38L153.7 69V131L100 162L46.3 131V69Z"/>
<path class="draw" pathLength="100" fill="rgba(4,14,26,.6)" stroke-width="2.6" d="M100 38L153.7 69V131L100 162L46.3 131V69Z"/>
</g>
<g fill="none">
<path class="draw m" pathLength="100" stroke="#22e3ff" stroke-opacity=".09" stroke-width="23" stroke-linejoin="round" stroke-linecap="round" d="M79 68L102 131L111 106"/>
<path class="draw m" pathLength="100" stroke="#22e3ff" stroke-opacity=".22" stroke-width="15" stroke-linecap="square" stroke-linejoin="miter" d="M79 68L102 131L111 106"/>
<path class="draw m" pathLength="100" stroke="url(#g)" stroke-width="9" stroke-linecap="square" stroke-linejoin="miter" d="M79 68L102 131L111 106"/>
<path class="f" pathLength="100" stroke-dasharray="100" stroke-dashoffset="100" stroke="#ffb020" stroke-opacity=".1" stroke-width="23" stroke-linecap="round" d="M111 106L126 68"/>
<path class="f" pathLength="100" stroke-dasharray="100" stroke-dashoffset="100" stroke="#ffb020" stroke-opacity=".25" stroke-width="15" stroke-linecap="square" d="M111 106L126 68"/>
<path class="f" pathLength="100" stroke-dasharray="100" stroke-dashoffset="100" stroke="#ffb020" stroke-width="9" stroke-linecap="square" d="M111 106L126 68"/>
</g></svg>
<h1>VANTORIX</h1>
<p>STARTING<i>.</i><i>.</i><i>.</i></p>
</body></html>)SPLASH";

}  // namespace vantorix_main
