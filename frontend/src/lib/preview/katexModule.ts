// The lazily loaded chunk: KaTeX with its style sheet (fonts embedded as assets).
import katex from 'katex';
import 'katex/dist/katex.min.css';
import './styles/math.css';
import type { MathTypesetter } from './math.ts';

const typesetter: MathTypesetter = katex;
export default typesetter;
