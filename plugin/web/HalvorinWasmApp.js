// Launcher of the viewer page: loads the WebAssembly module, hands it the page's URL arguments and starts it.

var WasmModuleWrapper = function() {
  this._SetArgument = null;
  this._Initialize = null;
};

WasmModuleWrapper.prototype.Setup = function(Module) {
  this._SetArgument = Module.cwrap('SetArgument', null, [ 'string', 'string' ]);
  this._Initialize = Module.cwrap('Initialize', null, [ 'string' ]);
};

WasmModuleWrapper.prototype.SetArgument = function(key, value) {
  this._SetArgument(key, value);
};

WasmModuleWrapper.prototype.Initialize = function(canvasId) {
  this._Initialize(canvasId);
};

var wasmModuleWrapper = new WasmModuleWrapper();

// Splits a query (without its leading "?") into [key, value] pairs in URL order. Only pieces holding
// exactly one "=" count. The key is kept as written; the value is URI-decoded, where a "+" stays a "+"
// (decodeURIComponent, unlike form decoding, leaves it alone). A value with a malformed percent escape
// cannot be decoded: it is skipped with a console error rather than aborting the whole start-up.
function ParseQueryArguments(query) {
  var result = [];
  if (query.length == 0) {
    return result;
  }

  var pieces = query.split('&');
  for (var i = 0; i < pieces.length; i++) {
    var parts = pieces[i].split('=');
    if (parts.length == 2) {
      var value;
      try {
        value = decodeURIComponent(parts[1]);
      } catch (e) {
        console.error('Ignoring the URL argument "' + parts[0] + '": its value is not a valid URI component');
        continue;
      }
      result.push([ parts[0], value ]);
    }
  }

  return result;
}

function GetPageQuery() {
  var search = window.location.search;
  return (search.charAt(0) == '?') ? search.substr(1) : search;
}

function OnWasmModuleInitialized() {
  wasmModuleWrapper.Setup(Module);
  console.warn('WebAssembly module is initialized');

  var args = ParseQueryArguments(GetPageQuery());
  for (var i = 0; i < args.length; i++) {
    wasmModuleWrapper.SetArgument(args[i][0], args[i][1]);
  }

  // No canvas id: the module finds its canvases by their fixed ids
  wasmModuleWrapper.Initialize();
}

function OnKraleException() {
  alert('An exception was caught in the code of the WebAssembly module; see the browser console');
}

function ReportLoaderFailure() {
  alert('Cannot load the WebAssembly framework');
}

// The third-party scripts that index.html loads from public content networks, and else from the plug-in's
// own copies: the global each one defines, and how its addresses are told from the others.
var CDN_SCRIPTS = [
  { name: 'jQuery', global: 'jQuery', address: /\/jquery-[0-9.]+(\.min)?\.js$/ },
  { name: 'axios', global: 'axios', address: /\/axios(@[0-9.]+\/|-[0-9.]+(\.min)?\.js$)/ }
];

// The scripts that did not run from their content network nor from the plug-in's copy (a network without
// internet and a server without the copies, or files refused by their integrity check), each as
// "name (addresses)".
function FindFailedCdnScripts() {
  var failed = [];
  var scripts = document.getElementsByTagName('script');
  for (var i = 0; i < CDN_SCRIPTS.length; i++) {
    if (typeof window[CDN_SCRIPTS[i].global] !== 'undefined') {
      continue;
    }
    var addresses = [];
    for (var j = 0; j < scripts.length; j++) {
      if (CDN_SCRIPTS[i].address.test(scripts[j].src)) {
        addresses.push(scripts[j].src);
      }
    }
    failed.push(CDN_SCRIPTS[i].name + ' (' + (addresses.join(' or ') || 'no script element') + ')');
  }
  return failed;
}

// Runs the loader script generated with the module. It is fetched from our own server and run inline, so
// that it looks for "HalvorinWasm.wasm" next to the page itself.
function RunLoaderScript(source) {
  var script = document.createElement('script');
  script.type = 'text/javascript';
  script.text = source;
  document.body.appendChild(script);
}

function LaunchViewer() {
  HalvorinDvh.Install();
  window.addEventListener('WasmModuleInitialized', OnWasmModuleInitialized);
  window.addEventListener('KraleException', OnKraleException);

  if (!('WebAssembly' in window)) {
    console.error('Your browser does not support WebAssembly!');
    alert('Your browser does not support WebAssembly!');
    return;
  }

  console.warn('Loading WebAssembly');
  var loaderUrl = 'HalvorinWasm.js';

  // jQuery only speeds up the start; without axios the viewer cannot fetch its module. Each was tried from
  // its content network, then from the plug-in.
  var failedScripts = FindFailedCdnScripts();
  for (var i = 0; i < failedScripts.length; i++) {
    console.error('Cannot load the script ' + failedScripts[i]);
  }
  if (typeof axios === 'undefined') {
    alert('The viewer cannot start: this computer cannot load ' + failedScripts.join(' and ') +
          ' from the internet nor from the server (a network without internet access and a server without' +
          ' the viewer\'s copies, or a proxy that alters them)');
    return;
  }

  axios
      .get(loaderUrl, {
        // The answer is script text to run, never JSON to parse
        responseType: 'text',
        transformResponse: [ function(data) { return data; } ]
      })
      .then(function(response) { RunLoaderScript(response.data); },
            function(error) {
              console.error('Cannot fetch ' + loaderUrl + ': ' + error);
              ReportLoaderFailure();
            });
}

// The dose-volume histograms panel: a button that opens a plot of the cumulative curves of the
// structures shown, with a table of each structure's volume and doses, and CSV exports. The module
// computes the histograms between frames once everything is loaded, and tells the page with the
// events "DvhProgress" (detail: progress, from 0 to 1) and "DvhComputed".
var HalvorinDvh = (function() {
  var COLUMNS = [ 'Structure', 'Volume (cc)', 'Dmin (Gy)', 'Dmean (Gy)', 'Dmax (Gy)', 'D99 (Gy)', 'D95 (Gy)',
                  'D5 (Gy)', 'D1 (Gy)' ];
  var PLOT_WIDTH = 540;
  var PLOT_HEIGHT = 300;
  var MARGIN = { left: 44, right: 12, top: 10, bottom: 30 };

  var results = null;   // the module's JSON: { step, structures: [ { index, name, color, ..., curve } ] }
  var hidden = {};      // structure index -> true while the structure panel hides it
  var pointer = null;   // the point of a curve under the mouse: { structure, dose, percent }
  var button, panel, plot, readout, progress, tableHolder;

  function Element(tag, style, text) {
    var element = document.createElement(tag);
    if (style) {
      element.style.cssText = style;
    }
    if (text !== undefined) {
      element.textContent = text;
    }
    return element;
  }

  function Build() {
    button = Element('button', 'position: absolute; left: 8px; bottom: 8px; z-index: 10; font: 13px sans-serif; ' +
                                   'padding: 4px 10px; background: #222; color: #eee; border: 1px solid #777; ' +
                                   'border-radius: 3px; cursor: pointer',
                     'DVH');
    button.id = 'Halvorin_DVH_Button';
    button.title = 'Dose-volume histograms';
    button.addEventListener('click', function() { SetOpen(panel.style.display === 'none'); });

    panel = Element('div', 'display: none; position: absolute; left: 8px; bottom: 44px; z-index: 10; ' +
                               'background: rgba(16, 16, 16, 0.93); color: #eee; font: 12px sans-serif; ' +
                               'padding: 8px; border: 1px solid #666; border-radius: 3px; max-height: 90%; ' +
                               'overflow: auto');
    panel.id = 'Halvorin_DVH_Panel';
    var header = Element('div', 'display: flex; align-items: center; gap: 6px; margin-bottom: 6px');
    header.appendChild(Element('b', 'flex: 1', 'Cumulative dose-volume histograms'));
    var exportTable = Element('button', '', 'Table CSV');
    exportTable.id = 'Halvorin_DVH_ExportTable';
    exportTable.addEventListener('click', function() { Download('dvh-table.csv', 1); });
    var exportCurves = Element('button', '', 'Curves CSV');
    exportCurves.id = 'Halvorin_DVH_ExportCurves';
    exportCurves.addEventListener('click', function() { Download('dvh-curves.csv', 2); });
    var close = Element('button', '', '\u00d7');
    close.title = 'Close';
    close.addEventListener('click', function() { SetOpen(false); });
    header.appendChild(exportTable);
    header.appendChild(exportCurves);
    header.appendChild(close);
    panel.appendChild(header);

    progress = Element('div', 'margin: 4px 0', 'Waiting for the CT, the dose and the structures');
    progress.id = 'Halvorin_DVH_Progress';
    panel.appendChild(progress);

    plot = Element('canvas', 'display: block; width: ' + PLOT_WIDTH + 'px; height: ' + PLOT_HEIGHT + 'px; ' +
                                 'cursor: crosshair');
    plot.id = 'Halvorin_DVH_Plot';
    plot.addEventListener('mousemove', OnMouseMove);
    plot.addEventListener('mouseleave', function() {
      pointer = null;
      readout.textContent = '';
      Draw();
    });
    panel.appendChild(plot);
    readout = Element('div', 'height: 16px; margin: 4px 0', '');
    readout.id = 'Halvorin_DVH_Readout';
    panel.appendChild(readout);
    tableHolder = Element('div', '');
    panel.appendChild(tableHolder);

    document.body.appendChild(button);
    document.body.appendChild(panel);
  }

  function SetOpen(open) {
    panel.style.display = open ? 'block' : 'none';
    if (open) {
      Draw();
    }
  }

  function Format(value, decimals) {
    return (typeof value === 'number' && isFinite(value)) ? value.toFixed(decimals) : '';
  }

  function ColorOf(structure) {
    return 'rgb(' + structure.color[0] + ',' + structure.color[1] + ',' + structure.color[2] + ')';
  }

  // The table, in the page as soon as the histograms are computed, whether the panel is open or not.
  function BuildTable() {
    var table = Element('table', 'border-collapse: collapse; margin-top: 6px; width: 100%');
    table.id = 'Halvorin_DVH_Table';
    var head = table.createTHead().insertRow();
    for (var c = 0; c < COLUMNS.length; c++) {
      var th = Element('th', 'text-align: ' + (c == 0 ? 'left' : 'right') + '; padding: 2px 6px; ' +
                                 'border-bottom: 1px solid #777',
                       COLUMNS[c]);
      head.appendChild(th);
    }
    var body = table.createTBody();
    for (var i = 0; i < results.structures.length; i++) {
      var s = results.structures[i];
      var row = body.insertRow();
      row.dataset.index = s.index;
      var values = [ s.name, Format(s.volume, 3), Format(s.dmin, 3), Format(s.dmean, 3), Format(s.dmax, 3) ]
                       .concat(s.covering.map(function(v) { return Format(v, 3); }));
      for (var v = 0; v < values.length; v++) {
        var cell = row.insertCell();
        cell.textContent = values[v];
        cell.style.cssText = 'padding: 2px 6px; text-align: ' + (v == 0 ? 'left' : 'right');
        if (v == 0) {
          cell.style.borderLeft = '6px solid ' + ColorOf(s);
        }
      }
    }
    tableHolder.textContent = '';
    tableHolder.appendChild(table);
    UpdateRows();
  }

  function UpdateRows() {
    var rows = tableHolder.querySelectorAll('tbody tr');
    for (var i = 0; i < rows.length; i++) {
      rows[i].style.opacity = hidden[rows[i].dataset.index] ? '0.45' : '1';
    }
  }

  function LargestDose() {
    var largest = 0;
    for (var i = 0; i < results.structures.length; i++) {
      largest = Math.max(largest, (results.structures[i].curve.length - 1) * results.step);
    }
    return largest > 0 ? largest : 1;
  }

  // A round upper bound of the dose axis, and its tick step.
  function DoseAxis() {
    var largest = LargestDose();
    var steps = [ 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500 ];
    var tick = steps[steps.length - 1];
    for (var i = 0; i < steps.length; i++) {
      if (largest / steps[i] <= 8) {
        tick = steps[i];
        break;
      }
    }
    return { maximum: Math.ceil(largest / tick) * tick, tick: tick };
  }

  function Draw() {
    if (!plot || panel.style.display === 'none') {
      return;
    }
    var ratio = window.devicePixelRatio || 1;
    plot.width = Math.round(PLOT_WIDTH * ratio);
    plot.height = Math.round(PLOT_HEIGHT * ratio);
    var g = plot.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.fillStyle = '#101010';
    g.fillRect(0, 0, PLOT_WIDTH, PLOT_HEIGHT);
    if (!results) {
      return;
    }
    var axis = DoseAxis();
    var w = PLOT_WIDTH - MARGIN.left - MARGIN.right;
    var h = PLOT_HEIGHT - MARGIN.top - MARGIN.bottom;
    var X = function(dose) { return MARGIN.left + w * dose / axis.maximum; };
    var Y = function(percent) { return MARGIN.top + h * (1 - percent / 100); };

    g.font = '11px sans-serif';
    g.lineWidth = 1;
    g.strokeStyle = '#3a3a3a';
    g.fillStyle = '#bbb';
    g.textAlign = 'center';
    for (var d = 0; d <= axis.maximum + 1e-9; d += axis.tick) {
      g.beginPath();
      g.moveTo(X(d), Y(0));
      g.lineTo(X(d), Y(100));
      g.stroke();
      g.fillText(String(Math.round(d * 10) / 10), X(d), Y(0) + 13);
    }
    g.fillText('Dose (Gy)', MARGIN.left + w / 2, PLOT_HEIGHT - 3);
    g.textAlign = 'right';
    for (var p = 0; p <= 100; p += 20) {
      g.beginPath();
      g.moveTo(X(0), Y(p));
      g.lineTo(X(axis.maximum), Y(p));
      g.stroke();
      g.fillText(p + ' %', MARGIN.left - 4, Y(p) + 4);
    }

    g.lineWidth = 2;
    for (var i = 0; i < results.structures.length; i++) {
      var s = results.structures[i];
      if (hidden[s.index]) {
        continue;
      }
      g.strokeStyle = ColorOf(s);
      g.beginPath();
      for (var k = 0; k < s.curve.length; k++) {
        var x = X(k * results.step);
        var y = Y(s.curve[k]);
        if (k == 0) {
          g.moveTo(x, y);
        } else {
          g.lineTo(x, y);
        }
      }
      g.stroke();
    }

    if (pointer) {
      g.fillStyle = '#fff';
      g.beginPath();
      g.arc(X(pointer.dose), Y(pointer.percent), 4, 0, 2 * Math.PI);
      g.fill();
    }
  }

  // The volume (%) of a curve at a dose, between its 0.1 Gy samples.
  function PercentAt(structure, dose) {
    var position = dose / results.step;
    var k = Math.floor(position);
    if (k < 0) {
      return 100;
    }
    if (k >= structure.curve.length - 1) {
      return k == structure.curve.length - 1 ? structure.curve[k] : 0;
    }
    var f = position - k;
    return structure.curve[k] * (1 - f) + structure.curve[k + 1] * f;
  }

  // The mouse reads the dose and the volume on the visible curve nearest to it at its dose.
  function OnMouseMove(event) {
    if (!results) {
      return;
    }
    var bounds = plot.getBoundingClientRect();
    var axis = DoseAxis();
    var w = PLOT_WIDTH - MARGIN.left - MARGIN.right;
    var h = PLOT_HEIGHT - MARGIN.top - MARGIN.bottom;
    var dose = (event.clientX - bounds.left - MARGIN.left) / w * axis.maximum;
    var percent = (1 - (event.clientY - bounds.top - MARGIN.top) / h) * 100;
    pointer = null;
    if (dose >= 0 && dose <= axis.maximum) {
      var best = Infinity;
      for (var i = 0; i < results.structures.length; i++) {
        var s = results.structures[i];
        if (hidden[s.index]) {
          continue;
        }
        var value = PercentAt(s, dose);
        if (Math.abs(value - percent) < best) {
          best = Math.abs(value - percent);
          pointer = { structure: s, dose: dose, percent: value };
        }
      }
    }
    readout.textContent = pointer ? pointer.structure.name + ': ' + pointer.dose.toFixed(2) + ' Gy, ' +
                                        pointer.percent.toFixed(1) + ' % of the volume' : '';
    Draw();
  }

  function Download(fileName, format) {
    if (!results) {
      return;
    }
    var text = Module.ccall('GetDvhResults', 'string', [ 'number' ], [ format ]);
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([ text ], { type: 'text/csv' }));
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    document.body.removeChild(link);
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 1000);
  }

  function OnProgress(event) {
    var percent = Math.floor(100 * event.detail.progress);
    button.textContent = 'DVH ' + percent + ' %';
    progress.textContent = 'Computing the dose-volume histograms: ' + percent + ' %';
  }

  function OnComputed() {
    results = JSON.parse(Module.ccall('GetDvhResults', 'string', [ 'number' ], [ 0 ]));
    button.textContent = 'DVH';
    progress.textContent = results.structures.length + ' structures';
    BuildTable();
    Draw();
  }

  // Shows or hides the curve of a structure (its index in the structure set).
  function SetStructureVisible(index, visible) {
    if (visible) {
      delete hidden[index];
    } else {
      hidden[index] = true;
    }
    if (results) {
      UpdateRows();
      Draw();
    }
  }

  function Install() {
    Build();
    window.addEventListener('DvhProgress', OnProgress);
    window.addEventListener('DvhComputed', OnComputed);
    // The structure panel's checkboxes show and hide the structures, and their curves with them.
    window.addEventListener('StructureVisibilityChanged', function(event) {
      if (event.detail) {
        SetStructureVisible(event.detail.index, event.detail.visible);
      }
    });
  }

  return { Install: Install, SetStructureVisible: SetStructureVisible };
})();

if (typeof jQuery !== 'undefined') {
  jQuery(document).ready(LaunchViewer);
} else if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', LaunchViewer);
} else {
  LaunchViewer();
}
